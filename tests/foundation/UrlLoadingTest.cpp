#include "platform/foundation/UrlLoading.h"

#include "platform/foundation/CookieStore.h"

#include "tests/support/LocalHttpServer.h"
#include "tests/support/SilentServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace {

using platform::sendSynchronousRequest;
using platform::Url;
using platform::UrlRequest;
using fendaro::test::LocalHttpServer;
using fendaro::test::SilentServer;

UrlRequest get(const std::string& url, double timeout = 5.0) {
    UrlRequest request;
    request.url = Url::fromString(url);
    request.timeoutSeconds = timeout;
    return request;
}


class UrlLoading : public testing::Test {
protected:
    void SetUp() override {
        http.server().Get("/page", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("<html>missing</html>", "text/html");
        });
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
        http.server().Get("/echo-cookie", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Cookie"), "text/plain");
        });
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

TEST_F(UrlLoading, CookieSetByOneAnswerGoesWithTheNextRequestAndIsKeptInTheStore) {
    ASSERT_TRUE(sendSynchronousRequest(get(http.url("/set-cookie"))));
    auto echoed = sendSynchronousRequest(get(http.url("/echo-cookie")));
    ASSERT_TRUE(echoed);
    EXPECT_EQ(echoed->body, "session=abc123");
    EXPECT_NE(fendaro::test::readFile(platform::cookieStorePath()).find("abc123"), std::string::npos);
}

TEST_F(UrlLoading, CookiesKeptByAnEarlierLaunchGoWithTheFirstRequest) {
    fendaro::test::TempDir otherHome;
    fendaro::test::ScopedEnv home("FENDARO_HOME", otherHome.path().c_str());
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
    http.stop();
    EXPECT_FALSE(sendSynchronousRequest(get(http.url("/page"))));
}

TEST(UrlLoadingTimeout, ServerThatNeverAnswersFailsAfterTheIdleTimeOut) {
    SilentServer silent;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(sendSynchronousRequest(get(silent.url(), 1.5)));
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(1400));
    EXPECT_LT(elapsed, std::chrono::seconds(8));
}

}  // namespace
