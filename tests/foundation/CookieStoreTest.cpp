// The process's cookie store: what requests send and keep, what the web view's
// side writes into it, and what a new launch reads back.
#include "platform/foundation/CookieStore.h"
#include "platform/foundation/UrlLoading.h"

#include "tests/support/LocalHttpServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <thread>

namespace {

using platform::Cookie;
using platform::CookieStore;

// Default expiry for cookie(), so cookies made with it count as lasting in the tests that read the
// file back.
constexpr std::int64_t kYear2100 = 4102444800;

// Each test gets its own temporary FENDARO_HOME and a local HTTP server that can set and echo
// cookies. Members are built in declaration order, the folder before the variable that names it,
// and are torn down in reverse.
class CookieStoreTest : public testing::Test {
protected:
    void SetUp() override {
        // /set?cookie=<Set-Cookie value> sets it; /echo answers the Cookie header.
        http.server().Get("/set", [](const httplib::Request& req, httplib::Response& res) {
            // The query's cookie parameter becomes the whole Set-Cookie header, attributes
            // included, so a test can send any cookie line.
            res.set_header("Set-Cookie", req.get_param_value("cookie"));
            res.set_content("set", "text/plain");
        });
        http.server().Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
            // Answers with the Cookie header the client sent. httplib gives an empty string when
            // that header is absent, so "" means no cookie went out.
            res.set_content(req.get_header_value("Cookie"), "text/plain");
        });
        http.start();
    }

    // Sends a synchronous request to the local server. A failure returns "<failed>", so it can
    // never look like an empty echo.
    std::string get(const std::string& path) {
        platform::UrlRequest request;
        request.url = platform::Url::fromString(http.url(path));
        auto response = platform::sendSynchronousRequest(request);
        return response ? response->body : "<failed>";
    }

    static Cookie cookie(const std::string& name, const std::string& value, std::int64_t expires = kYear2100) {
        // The domain matches the local server's host and the path is "/", so these cookies go with
        // every request to it.
        return {.name = name, .value = value, .domain = "127.0.0.1", .path = "/", .expires = expires};
    }

    fendaro::test::TempDir home{"fendaro-cookie-home"};
    fendaro::test::ScopedEnv homeEnv{"FENDARO_HOME", home.path().c_str()};
    fendaro::test::LocalHttpServer http;
};

TEST(CookieLine, ACookieComesBackFromItsLineOfTheCookieFile) {
    // The three cookies cover a host-only domain, a leading-dot domain with secure set and an
    // early expiry, and an empty value with httpOnly and the default expiry. Each must survive
    // netscapeLine and fromNetscapeLine unchanged.
    const std::vector<Cookie> cookies = {
        {.name = "host", .value = "only", .domain = "127.0.0.1", .path = "/", .expires = kYear2100},
        {.name = "wide", .value = "a=b", .domain = ".example.com", .path = "/shop", .secure = true, .expires = 5},
        {.name = "hidden", .value = "", .domain = "shop.example.com", .path = "/", .httpOnly = true},
    };
    for (const auto& original : cookies) {
        SCOPED_TRACE(original.name);
        auto line = original.netscapeLine();
        ASSERT_TRUE(line);
        EXPECT_EQ(Cookie::fromNetscapeLine(*line), original) << *line;
    }
}

// A field with a tab or a line break would write a different cookie, or a
// second one, into the file.
TEST(CookieLine, FieldsThatWouldChangeTheLineAreRefused) {
    // Besides tab and line-break fields, an empty domain is refused, and so is a domain starting
    // with '#', which would read back as a comment line.
    const std::vector<Cookie> refused = {
        {.name = "a", .value = "1\t.evil.example\tTRUE", .domain = "127.0.0.1"},
        {.name = "a\nevil.example\tFALSE\t/\tFALSE\t0\tb", .value = "1", .domain = "127.0.0.1"},
        {.name = "a", .value = "1", .domain = "127.0.0.1", .path = "/\r"},
        {.name = "a", .value = "1", .domain = ""},
        {.name = "a", .value = "1", .domain = "# comment"},
    };
    for (const auto& cookie : refused) EXPECT_FALSE(cookie.netscapeLine()) << cookie.name << "=" << cookie.value;
}

TEST_F(CookieStoreTest, ACookieWrittenIntoTheStoreGoesWithRequestsUntilItIsDeleted) {
    auto& store = CookieStore::current();
    ASSERT_TRUE(store.setCookie(cookie("session", "from-the-page")));
    EXPECT_EQ(get("/echo"), "session=from-the-page");
    // The cookie reaches the file as soon as setCookie returns, not at shutdown.
    EXPECT_NE(fendaro::test::readFile(platform::cookieStorePath()).find("from-the-page"), std::string::npos);

    store.deleteCookie(cookie("session", "from-the-page"));
    EXPECT_EQ(get("/echo"), "");
    EXPECT_TRUE(store.cookies().empty());
    EXPECT_EQ(fendaro::test::readFile(platform::cookieStorePath()).find("from-the-page"), std::string::npos);
}

// Either side's writes leave the other's cookies in place, in memory and in
// the file that the next launch reads; session cookies end with the launch.
TEST_F(CookieStoreTest, ANewLaunchReadsTheLastingCookiesOfBothSidesAndNoSessionCookie) {
    auto& store = CookieStore::current();
    ASSERT_TRUE(store.setCookie(cookie("page", "lasting")));
    ASSERT_TRUE(store.setCookie(cookie("tab", "session", 0)));
    get("/set?cookie=native%3Dlasting%3B%20Max-Age%3D3600%3B%20Path%3D%2F");
    get("/set?cookie=visit%3Dsession%3B%20Path%3D%2F");
    ASSERT_TRUE(store.setCookie(cookie("late", "lasting")));
    // Five cookies: page, tab, native, visit and late. The first /set adds native with a Max-Age,
    // which makes it lasting. The second adds visit with no expiry, which makes it a session
    // cookie, as does tab with expires 0.
    EXPECT_EQ(store.cookies().size(), 5u);

    // A second store built from the same path sees only what the first store wrote to the file.
    CookieStore nextLaunch(platform::cookieStorePath());
    std::vector<std::string> names;
    for (const auto& kept : nextLaunch.cookies()) names.push_back(kept.name + "=" + kept.value);
    // Sorted, because the store's listing order is not part of the check.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"late=lasting", "native=lasting", "page=lasting"}));
}

TEST_F(CookieStoreTest, AnExpiredCookieIsNeitherSentNorListed) {
    auto& store = CookieStore::current();
    // One cookie expired a minute ago and the other has an Expires in 1970. Neither may be sent or
    // listed.
    ASSERT_TRUE(store.setCookie(cookie("old", "gone", std::time(nullptr) - 60)));
    get("/set?cookie=stale%3Dx%3B%20Expires%3DThu%2C%2001%20Jan%201970%2000%3A00%3A01%20GMT");
    EXPECT_EQ(get("/echo"), "");
    EXPECT_TRUE(store.cookies().empty());
}

// The web view's side learns of an answer's cookies through the change
// handler, on the thread that made the request.
TEST_F(CookieStoreTest, OnlyAnAnswerThatChangesTheCookiesIsReported) {
    // changes is atomic because the handler also runs on the worker thread below. reportedOn is
    // read only after join.
    std::atomic<int> changes{0};
    std::thread::id reportedOn;
    CookieStore::current().setChangeHandler([&] {
        ++changes;
        reportedOn = std::this_thread::get_id();
    });
    get("/set?cookie=a%3D1%3B%20Path%3D%2F");
    EXPECT_EQ(changes, 1);
    get("/echo");
    get("/set?cookie=a%3D1%3B%20Path%3D%2F");
    EXPECT_EQ(changes, 1) << "the same cookie again changes nothing";
    ASSERT_TRUE(CookieStore::current().setCookie(cookie("b", "2")));
    get("/echo");
    EXPECT_EQ(changes, 1) << "the store's own writes are no answer's change";

    std::thread::id worker;
    // join orders the worker's writes before the checks that follow.
    std::thread([&] {
        worker = std::this_thread::get_id();
        get("/set?cookie=a%3D2%3B%20Path%3D%2F");
    }).join();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(reportedOn, worker);
    // The handler captures locals of this test, so it is cleared before they go out of scope.
    CookieStore::current().setChangeHandler({});
}

}  // namespace
