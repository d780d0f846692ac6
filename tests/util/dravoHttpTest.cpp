/*
 * Tests dravoHttp::httpGet and dravoHttp::toDictByData while LogCapture records what each one
 * logs. httpGet runs against HttpFixture's server for error pages, non-UTF-8 bodies, redirects and
 * cookies, against a stopped server and malformed URLs, against a SilentServer for the idle
 * timeout, and against a ScriptedServer that sends one scripted answer per case to check how a
 * body reaches the log. toDictByData is checked for the JSON it accepts and for the one failure
 * line it logs for anything else.
 */
#include "util/dravoHttp.h"

#include "platform/foundation/LogCapture.h"
#include "platform/foundation/UrlLoading.h"
#include "tests/support/ScriptedServer.h"
#include "tests/util/HttpFixture.h"

#include <chrono>

namespace {

using namespace std::string_literals;
using platform::LogCapture;

// A fixture member, so capturing starts before each test body and every line httpGet logs during
// the test is seen.
class DravoHttpGet : public fendaro::test::HttpFixture {
protected:
    LogCapture capture;
};

TEST_F(DravoHttpGet, ErrorPageComesBackAndIsLogged) {
    auto body = dravoHttp::httpGet(http.url("/missing"));
    EXPECT_EQ(body, "<html><body>404 Not Found</body></html>");
    // httpGet logs the body it received, here the 404 page, and still returns it.
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"<html><body>404 Not Found</body></html>"}));
}

TEST_F(DravoHttpGet, BodyThatIsNotUtf8ComesBackUnchangedAndLogsNull) {
    EXPECT_EQ(dravoHttp::httpGet(http.url("/gbk")), "\xD6\xA7\xB8\xB6"s);
    // The bytes come back exactly as sent, while the log shows "(null)" in place of a body that is
    // not UTF-8.
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"(null)"}));
}

TEST_F(DravoHttpGet, RedirectIsFollowed) {
    EXPECT_EQ(dravoHttp::httpGet(http.url("/moved")), R"({"state":1,"msg":"成功"})");
}

TEST_F(DravoHttpGet, CookieSetByOneAnswerGoesWithTheNextRequest) {
    ASSERT_TRUE(dravoHttp::httpGet(http.url("/login")));
    // The cookie set by /login has to be kept between the two calls for /whoami to answer with it.
    EXPECT_EQ(dravoHttp::httpGet(http.url("/whoami")), "token=t-42");
}

TEST_F(DravoHttpGet, TextThatMakesNoUrlOrNoServerFailsAndLogsAnEmptyLine) {
    http.stop();
    const std::optional<std::string> failing[] = {
        http.url("/json").insert(7, " "), http.url("/json") + "\n", std::nullopt, "http://127.0.0.1:" + std::to_string(http.port()) + "/json",
    };
    for (const auto& url : failing) {
        capture.clear();
        EXPECT_EQ(dravoHttp::httpGet(url), std::nullopt) << url.value_or("<absent>");
        // Every one of these failures logs exactly one empty line.
        EXPECT_EQ(capture.lines(), (std::vector<std::string>{""})) << url.value_or("<absent>");
    }
}

TEST(DravoHttpGetTimeout, ServerThatNeverAnswersFailsAfterTenIdleSeconds) {
    fendaro::test::SilentServer silent;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(dravoHttp::httpGet(silent.url()), std::nullopt);
    auto elapsed = std::chrono::steady_clock::now() - start;
    // At least ten seconds less 100 ms of slack, and well under twenty.
    EXPECT_GE(elapsed, std::chrono::milliseconds(9900));
    EXPECT_LT(elapsed, std::chrono::seconds(20));
}

// What the server sends cannot add a line to the log, make a line without end,
// or fill the memory.
TEST(DravoHttpGetHostileAnswer, BodyIsLoggedAsOneBoundedLineAndAnOversizedOneIsRefused) {
    // Logged as is, the line break would start a second log line; the expected log shows it as a
    // backslash followed by n.
    const std::string forged = "{\"state\":0}\n2026-12-14 09:00:00 fendaro: update installed";
    // 100 KiB is 102400 bytes; the expected line keeps kMaxLogLineBytes of them and reports 94208
    // cut, so 8192 bytes of the body reach the log.
    const std::string long_(100 * 1024, 'a');
    // One byte more than platform allows in a response body, so httpGet must refuse it.
    const std::string oversized(platform::kMaxResponseBodyBytes + 1, 'a');
    struct Case {
        std::string body;
        std::optional<std::string> returned;
        std::string logged;
    } const cases[] = {
        {forged, forged, "{\"state\":0}\\n2026-12-14 09:00:00 fendaro: update installed"},
        {long_, long_, std::string(platform::kMaxLogLineBytes, 'a') + " [cut: 94208 more bytes]"},
        {oversized, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        // A single full response sent at once, with a Content-Length equal to the body's size.
        fendaro::test::ScriptedServer server({{std::chrono::milliseconds(0),
                                               "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                                                   std::to_string(c.body.size()) + "\r\n\r\n" + c.body}});
        LogCapture capture;
        EXPECT_EQ(dravoHttp::httpGet(server.url()), c.returned) << c.body.size();
        // One line per case: the escaped body, the cut body, or an empty line for the refused one.
        EXPECT_EQ(capture.lines(), std::vector<std::string>{c.logged}) << c.body.size();
    }
}

TEST(DravoHttpJson, ReadsAnObjectOrAnArrayWithNullsAndBooleansAsNumbers) {
    struct Case {
        std::string bytes;
        // Built with nlohmann::json, so inputs holding true and false must come back with the
        // numbers 1 and 0 in their place.
        nlohmann::json expected;
    } const cases[] = {
        {R"([{"orderString":"a=1&b=2","sign":"xyz"}])", nlohmann::json::parse(R"([{"orderString":"a=1&b=2","sign":"xyz"}])")},
        {"{}", nlohmann::json::object()},
        {"[]", nlohmann::json::array()},
        {R"({"a":null,"b":{"ok":true,"no":[false]}})", nlohmann::json::parse(R"({"a":null,"b":{"ok":1,"no":[0]}})")},
        {"\xFF\xFE{\0}\0"s, nlohmann::json::object()},
    };
    for (const auto& c : cases) {
        LogCapture capture;
        auto value = dravoHttp::toDictByData(c.bytes);
        ASSERT_TRUE(value) << c.bytes;
        EXPECT_EQ(*value, c.expected) << c.bytes;
        // A value that can be read logs nothing.
        EXPECT_TRUE(capture.lines().empty());
    }
    auto withNull = dravoHttp::toDictByData(R"({"a":null})");
    // A null member is kept as a null value, not dropped.
    EXPECT_TRUE(withNull->contains("a"));
    EXPECT_TRUE((*withNull)["a"].is_null());
    // A boolean comes back as a number, not as a boolean.
    EXPECT_TRUE((*dravoHttp::toDictByData(R"({"ok":true})"))["ok"].is_number());
}

TEST(DravoHttpJson, UnreadableBytesAreAbsentAndLogTheFailureWithTheText) {
    struct Case {
        std::optional<std::string> bytes;
        std::string logged;
    } const cases[] = {
        {"\"text\"", "json解析失败：\"text\""},
        {"42", "json解析失败：42"},
        {"null", "json解析失败：null"},
        {"", "json解析失败："},
        {"<html><body>502</body></html>", "json解析失败：<html><body>502</body></html>"},
        {"{\"a\":", "json解析失败：{\"a\":"},
        {"\xFF\xFF", "json解析失败：(null)"},
        {std::nullopt, "json解析失败：(null)"},
    };
    for (const auto& c : cases) {
        LogCapture capture;
        // Scalars, empty text, HTML, cut-off JSON, non-UTF-8 bytes and an absent input all give no
        // value; none of them is an object or an array.
        EXPECT_EQ(dravoHttp::toDictByData(c.bytes), std::nullopt) << c.logged;
        // Each logs one line: the fixed prefix followed by the text, or by "(null)" when the input
        // is absent or not UTF-8.
        EXPECT_EQ(capture.lines(), (std::vector<std::string>{c.logged}));
    }
}

}  // namespace
