/*
 * Checks how sendSynchronousRequest turns requests into answers or failures. The fixture starts a
 * local HTTP server with fixed routes before each test. ScriptedServer plays raw response bytes in
 * timed steps, so tests can control the size limit, the overall deadline and the idle time-out.
 * SilentServer accepts a connection and never answers. Cookies pass through a store file at
 * cookieStorePath, which is shared by requests within a test.
 */
#include "platform/foundation/UrlLoading.h"

#include "platform/foundation/CookieStore.h"

#include "tests/support/LocalHttpServer.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/SilentServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <optional>

namespace {

using platform::sendSynchronousRequest;
using platform::Url;
using platform::UrlRequest;
using fendaro::test::LocalHttpServer;
using fendaro::test::ScriptedServer;
using fendaro::test::SilentServer;
using std::chrono::milliseconds;

// Sets only the URL and the idle time-out; method, headers and body keep their UrlRequest
// defaults. If the text is refused by Url::fromString, the request holds no URL.
UrlRequest get(const std::string& url, double timeout = 5.0) {
    UrlRequest request;
    request.url = Url::fromString(url);
    request.timeoutSeconds = timeout;
    return request;
}

// Window bits of 15 + 16 make zlib write a gzip header and trailer rather than a zlib wrapper. A
// single deflate call with Z_FINISH is enough because the output buffer is sized by deflateBound
// for the whole input. It is then cut down to total_out.
std::string gzipped(const std::string& bytes) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, bytes.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// A status line and headers; without a length the body ends when the connection closes.
std::string headers(const std::string& extra = "", std::optional<std::size_t> length = std::nullopt) {
    std::string text = "HTTP/1.1 200 OK\r\nConnection: close\r\n" + extra;
    if (length) text += "Content-Length: " + std::to_string(*length) + "\r\n";
    // The blank line ends the header block, so callers append the body directly; for example,
    // headers("", 4) + "body" is a complete answer.
    return text + "\r\n";
}

// Each test gets a fresh server, and every route is registered before start().
class UrlLoading : public testing::Test {
protected:
    void SetUp() override {
        // A 404 with a body shows that an error status still counts as an answer.
        http.server().Get("/page", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("<html>missing</html>", "text/html");
        });
        // The redirect target is the relative path "/target", so the loader must resolve it
        // against the request URL and fetch it.
        http.server().Get("/redirect", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/target");
        });
        http.server().Get("/target", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("arrived", "text/plain");
        });
        http.server().Get("/set-cookie", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Set-Cookie", "session=abc123; Path=/");
            res.set_content("set", "text/plain");
        });
        // Returns an empty body when the request carried no Cookie header.
        http.server().Get("/echo-cookie", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Cookie"), "text/plain");
        });
        // Reports the method, two named headers and the body, joined by '|'; each header appears
        // as name=value; and is empty when it was not sent.
        auto echo = [](const httplib::Request& req, httplib::Response& res) {
            std::string headers;
            for (const char* name : {"Content-Type", "charset"})
                headers += std::string(name) + "=" + req.get_header_value(name) + ";";
            res.set_content(req.method + "|" + headers + "|" + req.body, "text/plain");
        };
        http.server().Put("/echo", echo);
        http.server().Post("/echo", echo);
        http.start();
    }

    LocalHttpServer http;
};

// Only the lack of any answer makes the call fail; an HTTP error status still returns a response
// with its status and body.
TEST_F(UrlLoading, HttpErrorStatusIsAnAnswerWithItsBody) {
    auto response = sendSynchronousRequest(get(http.url("/page")));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->statusCode, 404);
    EXPECT_EQ(response->body, "<html>missing</html>");
}

TEST_F(UrlLoading, FollowsRedirects) {
    auto response = sendSynchronousRequest(get(http.url("/redirect")));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->statusCode, 200);
    EXPECT_EQ(response->body, "arrived");
}

// The second request must carry the cookie set by the first, and the store file must hold its
// value afterwards.
TEST_F(UrlLoading, CookieSetByOneAnswerGoesWithTheNextRequestAndIsKeptInTheStore) {
    ASSERT_TRUE(sendSynchronousRequest(get(http.url("/set-cookie"))));
    auto echoed = sendSynchronousRequest(get(http.url("/echo-cookie")));
    ASSERT_TRUE(echoed);
    EXPECT_EQ(echoed->body, "session=abc123");
    EXPECT_NE(fendaro::test::readFile(platform::cookieStorePath()).find("abc123"), std::string::npos);
}

TEST_F(UrlLoading, CookiesKeptByAnEarlierLaunchGoWithTheFirstRequest) {
    fendaro::test::TempDir otherHome;
    // Points FENDARO_HOME at an empty folder, so the store file written below is the one the
    // request has to read.
    fendaro::test::ScopedEnv home("FENDARO_HOME", otherHome.path().c_str());
    // Netscape cookie format has tab-separated fields: domain, subdomain flag, path, secure flag,
    // expiry in epoch seconds, name and value. The expiry is far enough ahead that the cookie is
    // still sent.
    fendaro::test::writeFile(platform::cookieStorePath(),
                             "# Netscape HTTP Cookie File\n127.0.0.1\tFALSE\t/\tFALSE\t4102444800\tremembered\tyes\n");
    auto echoed = sendSynchronousRequest(get(http.url("/echo-cookie")));
    ASSERT_TRUE(echoed);
    EXPECT_EQ(echoed->body, "remembered=yes");
}

TEST_F(UrlLoading, SendsMethodHeadersAndBodyAsGiven) {
    UrlRequest request = get(http.url("/echo"));
    request.method = "PUT";
    request.headers = {{"Content-Type", "text/xml"}, {"charset", "UTF-8"}};
    request.body = "<xml>中</xml>";
    auto response = sendSynchronousRequest(request);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->body, "PUT|Content-Type=text/xml;charset=UTF-8;|<xml>中</xml>");
}

// Cases: a method carrying CRLF and a second request line, an empty method, a header value with
// CRLF, and a header name containing a space. Each must fail with no response.
TEST_F(UrlLoading, MethodOrHeaderThatWouldAddARequestLineIsRefusedUnsent) {
    struct Case {
        std::string method;
        std::pair<std::string, std::string> header;
    } cases[] = {
        {"GET /x HTTP/1.1\r\nHost: a\r\n\r\nGET", {"a", "b"}},
        {"", {"a", "b"}},
        {"POST", {"X-Injected", "v\r\nEvil: 1"}},
        {"POST", {"Bad Name", "v"}},
    };
    for (const auto& c : cases) {
        UrlRequest request = get(http.url("/echo"));
        request.method = c.method;
        request.headers = {c.header};
        EXPECT_FALSE(sendSynchronousRequest(request)) << c.method << " " << c.header.first;
    }
}

TEST_F(UrlLoading, NoUrlOrNoServerFailsWithoutAnAnswer) {
    UrlRequest noUrl;
    EXPECT_FALSE(sendSynchronousRequest(noUrl));
    // With the server stopped, nothing listens on the port, so the second request cannot get an
    // answer.
    http.stop();
    EXPECT_FALSE(sendSynchronousRequest(get(http.url("/page"))));
}

// A body of exactly kMaxResponseBodyBytes is accepted and one byte more fails. This holds for a
// body announced by Content-Length, a body read until close, and a gzip body, where the decoded
// size counts rather than the much smaller compressed one.
TEST(UrlLoadingLimits, BodyBeyondTheLimitFailsWhetherAnnouncedStreamedOrCompressed) {
    constexpr std::size_t limit = platform::kMaxResponseBodyBytes;
    const std::string atLimit(limit, 'a');
    const std::string overLimit(limit + 1, 'a');
    struct Case {
        const char* name;
        std::string answer;
        std::optional<std::size_t> bodySize;  // absent: the request fails
    } const cases[] = {
        {"announced, at the limit", headers("", limit) + atLimit, limit},
        {"announced, one byte over", headers("", limit + 1) + overLimit, std::nullopt},
        {"until close, at the limit", headers() + atLimit, limit},
        {"until close, one byte over", headers() + overLimit, std::nullopt},
        {"gzip, decodes to the limit", headers("Content-Encoding: gzip\r\n") + gzipped(atLimit), limit},
        {"gzip, decodes one byte over", headers("Content-Encoding: gzip\r\n") + gzipped(overLimit), std::nullopt},
    };
    for (const auto& c : cases) {
        // One step with no delay sends the whole answer at once.
        ScriptedServer server({{milliseconds(0), c.answer}});
        auto response = sendSynchronousRequest(get(server.url()));
        // Reduces each outcome to a body size or nullopt, so it can be compared with the expected
        // value in one step.
        EXPECT_EQ(response ? std::optional(response->body.size()) : std::nullopt, c.bodySize) << c.name;
    }
}

// A server that keeps sending a byte now and then never lets the idle time-out fire.
TEST(UrlLoadingLimits, AnswerStillArrivingAtTheDeadlineFails) {
    // The headers announce 40 bytes; then one byte follows every 250 ms, about 10 s in all. The
    // gaps stay far below the 2 s idle time-out, so only the 1 s deadline can end the transfer.
    std::vector<ScriptedServer::Step> drip{{milliseconds(0), headers("", 40)}};
    for (int i = 0; i < 40; ++i) drip.push_back({milliseconds(250), "x"});
    ScriptedServer server(drip);
    UrlRequest request = get(server.url(), 2.0);
    request.deadlineSeconds = 1.0;
    EXPECT_FALSE(sendSynchronousRequest(request));
}

// Each byte, header or body, restarts the idle time-out T. The watch looks at
// the transfer about once a second, so a failing pause lasts well beyond T.
TEST(UrlLoadingTimeout, RequestFailsOnlyAfterTheTimeOutPassesWithNoByteMoving) {
    // at(f) turns a fraction of T into milliseconds: at(0.6) is 900 ms and at(3) is 4500 ms. Step
    // delays count from the previous step, which is why two at(0.6) steps put the body at 1.2 T.
    // The cases pass with gaps of 0.6 T and fail with gaps of 3 T.
    constexpr double T = 1.5;
    auto at = [](double fraction) { return milliseconds(static_cast<int>(fraction * T * 1000)); };
    struct Case {
        const char* name;
        std::vector<ScriptedServer::Step> script;
        bool succeeds;
    } const cases[] = {
        {"headers at 0.6 T, body at 1.2 T", {{at(0.6), headers("", 4)}, {at(0.6), "body"}}, true},
        {"half the body at 0.6 T, the rest at 1.2 T", {{at(0), headers("", 4)}, {at(0.6), "bo"}, {at(0.6), "dy"}}, true},
        {"headers at 0.6 T, body 3 T later", {{at(0.6), headers("", 4)}, {at(3), "body"}}, false},
        {"headers at 3 T", {{at(3), headers("", 4) + "body"}}, false},
    };
    for (const auto& c : cases) {
        ScriptedServer server(c.script);
        auto response = sendSynchronousRequest(get(server.url(), T));
        EXPECT_EQ(response ? std::optional(response->body) : std::nullopt,
                  c.succeeds ? std::optional<std::string>("body") : std::nullopt)
            << c.name;
    }
}

// The lower bound allows 100 ms of slack below the 1.5 s time-out. The upper bound leaves room for
// the once-a-second watch.
TEST(UrlLoadingTimeout, ServerThatNeverAnswersFailsAfterTheIdleTimeOut) {
    SilentServer silent;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(sendSynchronousRequest(get(silent.url(), 1.5)));
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(1400));
    EXPECT_LT(elapsed, std::chrono::seconds(8));
}

}  // namespace
