/*
 * Drives Utils::httpSend against HttpFixture's local server. The expected answers show that /echo
 * replies with the method, content type, charset and body it received, one per line, and that
 * /length replies with the method and the received Content-Length. The tests cover the body and
 * headers sent, the empty body POST, PUT and PATCH carry when no data is given, an error status
 * returned as an ordinary answer with no log line, and the absent result for an absent or
 * malformed URL, a method containing a line break, and a stopped server.
 */
#include "util/Utils.h"

#include "platform/foundation/LogCapture.h"
#include "tests/util/HttpFixture.h"

namespace {

class UtilsHttpSend : public fendaro::test::HttpFixture {};

TEST_F(UtilsHttpSend, SendsTheMethodTheXmlHeadersAndTheBody) {
    struct Case {
        std::string method;
        // Absent and empty data give the same echo: nothing after the charset line.
        std::optional<std::string> data;
        std::string expected;
    } const cases[] = {
        {"POST", "<xml><a>支付</a></xml>", "POST\ntext/xml\nUTF-8\n<xml><a>支付</a></xml>"},
        {"PUT", "", "PUT\ntext/xml\nUTF-8\n"},
        {"DELETE", std::nullopt, "DELETE\ntext/xml\nUTF-8\n"},
        {"GET", std::nullopt, "GET\ntext/xml\nUTF-8\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(Utils::httpSend(http.url("/echo"), c.method, c.data), c.expected) << c.method;
}

// A server reads a POST, PUT or PATCH body up to its length; without one it
// would wait for the connection to close.
TEST_F(UtilsHttpSend, MethodsThatCarryABodySendAnEmptyOneWhenThereIsNone) {
    struct Case {
        std::string method;
        std::string expected;
    } const cases[] = {
        {"POST", "POST 0"}, {"PUT", "PUT 0"}, {"PATCH", "PATCH 0"}, {"DELETE", "DELETE "}, {"GET", "GET "},
    };
    // For DELETE and GET nothing follows the method, so those requests carried no Content-Length
    // at all.
    for (const auto& c : cases) EXPECT_EQ(Utils::httpSend(http.url("/length"), c.method, std::nullopt), c.expected);
}

TEST_F(UtilsHttpSend, ErrorStatusIsAnAnswerAndNothingIsLogged) {
    platform::LogCapture capture;
    // The 404 page is the returned value, not an absent result.
    EXPECT_EQ(Utils::httpSend(http.url("/missing"), "GET", std::nullopt), "<html><body>404 Not Found</body></html>");
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(UtilsHttpSend, FailuresAreAbsent) {
    EXPECT_EQ(Utils::httpSend(std::nullopt, "POST", "x"), std::nullopt);
    EXPECT_EQ(Utils::httpSend("http://127.0.0.1/ bad", "POST", "x"), std::nullopt);
    // A CR LF inside the method would start a new header line; httpSend answers such a method with
    // an absent result.
    EXPECT_EQ(Utils::httpSend(http.url("/echo"), "POST\r\nX: y", "x"), std::nullopt);
    // Once the fixture stops, its port no longer answers, so the same request that worked above
    // now has no answer.
    http.stop();
    EXPECT_EQ(Utils::httpSend(http.url("/echo"), "POST", "x"), std::nullopt);
}

}  // namespace
