// The Alipay plug-in against a real shop server on 127.0.0.1, the headless
// Alipay client and a command delegate that plays the page.
#include "Plugins/alipay/QmAlipay.h"
#include "PaymentsFixture.h"
#include "platform/foundation/LogCapture.h"
#include "tests/support/CaseName.h"

namespace payments_test {
namespace {

class QmAlipayTest : public PaymentsTest {
protected:
    // Default shop answer: a two-element array of order text and signature.
    void SetUp() override {
        PaymentsTest::SetUp();
        plugin_ = startPlugin<QmAlipay>();
        shop_.answerWith(R"(["partner=\"2088\"&out_trade_no=\"A1\"","c2lnbg=="])");
    }

    // The standby road: the result arrives as an AlipayReturnCode notification instead of through
    // the client's pay callback.
    static void postAlipayReturnCode(nlohmann::json result) {
        platform::NotificationCenter::defaultCenter().post("AlipayReturnCode", nullptr, std::move(result));
    }

    std::shared_ptr<QmAlipay> plugin_;
};

// Each order number must become exactly one percent-encoded path segment: seven segments in all.
// An unencoded '/' would add segments, '?' or '#' would start a query or fragment, and ".." or "."
// could be folded away; the second argument is never sent.
TEST_F(QmAlipayTest, OrderNumberIsOnePercentEncodedPathSegment) {
    const std::string orderNumbers[] = {"A1", "a/b", "q?x=1", "订单 1", "a&b=c#d", "100%", "..", "."};
    for (const auto& orderNumber : orderNumbers) pagePays(*plugin_, {orderNumber, "ignored"});
    const auto requests = shop_.requests();
    ASSERT_EQ(requests.size(), std::size(orderNumbers));
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const auto& segments = requests[i].rawPathSegments;
        ASSERT_EQ(segments.size(), 7u) << requests[i].target;
        EXPECT_EQ(std::vector<std::string>(segments.begin(), segments.begin() + 5),
                  (std::vector<std::string>{"", "kvtws", "v1", "vomra", "alipay"}));
        EXPECT_EQ(percentDecode(segments[5]), orderNumbers[i]);
        EXPECT_EQ(segments[6], "aliPay");
        EXPECT_TRUE(requests[i].query.empty()) << requests[i].target;
    }
}

// Every argument shape except a string logs "(null)" in place of the number, and only "" logs an
// empty one; none of them sends a request, starts a payment or answers the page.
TEST_F(QmAlipayTest, MissingOrderNumberOnlyLogs) {
    const std::pair<nlohmann::json, const char*> cases[] = {
        {nlohmann::json::array(), "支付宝订单号:(null)"}, {{nullptr}, "支付宝订单号:(null)"},
        {{""}, "支付宝订单号:"},                         {{42}, "支付宝订单号:(null)"},
        {{{{"no", 1}}}, "支付宝订单号:(null)"}};
    for (const auto& [arguments, logLine] : cases) {
        // A fresh capture per case, so each case's lines are checked alone.
        platform::LogCapture log;
        pagePays(*plugin_, arguments);
        EXPECT_EQ(log.lines(), std::vector<std::string>{logLine}) << arguments.dump();
    }
    EXPECT_TRUE(shop_.requests().empty());
    EXPECT_TRUE(alipay_->payments().empty());
    EXPECT_TRUE(page_->deliveries().empty());
}

struct UnusableAnswerCase {
    const char* name;
    std::string body;
};

class QmAlipayUnusableAnswerTest : public QmAlipayTest, public ::testing::WithParamInterface<UnusableAnswerCase> {};

// The shop is asked exactly once; a body that is not an array of two strings starts no payment,
// sends no answer and shows no alert.
TEST_P(QmAlipayUnusableAnswerTest, StopsWithoutAnswer) {
    shop_.answerWith(GetParam().body);
    pagePays(*plugin_, {"A1"});
    EXPECT_EQ(shop_.requests().size(), 1u);
    EXPECT_TRUE(alipay_->payments().empty());
    EXPECT_TRUE(page_->deliveries().empty());
    EXPECT_TRUE(ui::shownAlerts().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, QmAlipayUnusableAnswerTest,
                         ::testing::Values(UnusableAnswerCase{"Object", R"({"order":"o","sign":"s"})"},
                                           UnusableAnswerCase{"OneElement", R"(["o"])"},
                                           UnusableAnswerCase{"EmptyArray", "[]"},
                                           UnusableAnswerCase{"NotJson", "<html>error</html>"},
                                           UnusableAnswerCase{"EmptyBody", ""},
                                           UnusableAnswerCase{"OrderNotText", R"([1,"s"])"},
                                           UnusableAnswerCase{"SignatureNotText", R"(["o",null])"}),
                         fendaro::test::CaseName());

TEST_F(QmAlipayTest, NoAnswerFromTheShopServerStopsWithoutAnswer) {
    writeSettings({{"shopServerBaseUrl", "http://127.0.0.1:1/"}});
    platform::LogCapture log;
    pagePays(*plugin_, {"A1"});
    EXPECT_TRUE(alipay_->payments().empty());
    EXPECT_TRUE(page_->deliveries().empty());
    EXPECT_FALSE(log.contains("resultDict是--"));
}

// The order text is the first element, then &sign= with the quoted second element and
// &sign_type="RSA"; a third element is ignored, and two empty strings still give a full text. A
// fresh client per case keeps payments() to that case alone.
TEST_F(QmAlipayTest, HandsTheSignedOrderTextWithTheReturnScheme) {
    const std::pair<std::string, std::string> cases[] = {
        {R"(["o=\"1\"","s+/=","third"])", R"(o="1"&sign="s+/="&sign_type="RSA")"},
        {R"(["",""])", R"(&sign=""&sign_type="RSA")"}};
    for (const auto& [body, orderText] : cases) {
        shop_.answerWith(body);
        alipay_ = std::make_shared<HeadlessAlipayClient>();
        AlipayClient::install(alipay_);
        pagePays(*plugin_, {"A1"});
        ASSERT_EQ(alipay_->payments().size(), 1u) << body;
        EXPECT_EQ(alipay_->payments().front().orderText, orderText);
        EXPECT_EQ(alipay_->payments().front().scheme, "FendaroAlipay");
    }
    // No payment was finished, so nothing reached the page.
    EXPECT_TRUE(page_->deliveries().empty());
}

struct JudgementCase {
    const char* name;
    nlohmann::json result;
    CommandStatus status;
};

class QmAlipayJudgementTest : public QmAlipayTest, public ::testing::WithParamInterface<JudgementCase> {};

// The same result dictionary gives the same answer on the pay callback's road
// and on the standby road.
TEST_P(QmAlipayJudgementTest, BothRoadsGiveTheSameAnswerWithoutMessage) {
    // Run twice, first through the client's pay callback and then through the notification;
    // std::to_string(true) gives order numbers "A1" and then "A0".
    for (const bool throughPayCallback : {true, false}) {
        page_->clear();
        const auto callbackId = pagePays(*plugin_, {"A" + std::to_string(throughPayCallback)});
        if (throughPayCallback) {
            alipay_->finishPayment(GetParam().result);
        } else {
            postAlipayReturnCode(GetParam().result);
        }
        ASSERT_EQ(page_->reachedPage().size(), 1u);
        EXPECT_EQ(page_->reachedPage().front().callbackId, callbackId);
        EXPECT_EQ(page_->reachedPage().front().status, GetParam().status);
        EXPECT_TRUE(page_->reachedPage().front().message.is_null());
        alipay_->finishPayment(nlohmann::json::object());  // nothing may be left under way
    }
}

// Only the exact string "9000" combined with success="true" in result is judged OK: a trailing
// blank, a number, "TRUE", an unquoted true or a missing field each give an error.
INSTANTIATE_TEST_SUITE_P(
    Cases, QmAlipayJudgementTest,
    ::testing::Values(
        JudgementCase{"Success",
                      {{"resultStatus", "9000"}, {"result", R"(out_trade_no="A1"&success="true"&sign="x")"}},
                      CommandStatus::OK},
        JudgementCase{"SuccessFalse", {{"resultStatus", "9000"}, {"result", R"(success="false")"}},
                      CommandStatus::Error},
        JudgementCase{"SuccessCapitalTrue", {{"resultStatus", "9000"}, {"result", R"(success="TRUE")"}},
                      CommandStatus::Error},
        JudgementCase{"UnquotedTrue", {{"resultStatus", "9000"}, {"result", "success=true"}}, CommandStatus::Error},
        JudgementCase{"NoResult", {{"resultStatus", "9000"}}, CommandStatus::Error},
        JudgementCase{"Cancelled", {{"resultStatus", "6001"}, {"result", R"(success="true")"}}, CommandStatus::Error},
        JudgementCase{"TrailingBlank", {{"resultStatus", "9000 "}, {"result", R"(success="true")"}},
                      CommandStatus::Error},
        JudgementCase{"StatusAsNumber", {{"resultStatus", 9000}, {"result", R"(success="true")"}},
                      CommandStatus::Error},
        JudgementCase{"NoStatus", {{"result", R"(success="true")"}}, CommandStatus::Error},
        JudgementCase{"NotAnObject", nlohmann::json::array({"9000"}), CommandStatus::Error}),
    fendaro::test::CaseName());

// Logged in order: the order number, the shop's raw answer and, last, the result dictionary.
TEST_F(QmAlipayTest, LogsTheAnswerAndTheResult) {
    platform::LogCapture log;
    pagePays(*plugin_, {"A1"});
    alipay_->finishPayment({{"resultStatus", "6001"}, {"memo", "用户取消"}});
    const auto lines = log.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "支付宝订单号:A1"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), R"(resultDict是--["partner=\"2088\"&out_trade_no=\"A1\"","c2lnbg=="])"),
              lines.end());
    EXPECT_EQ(lines.back(), R"(回调结果resultDic是---{"memo":"用户取消","resultStatus":"6001"})");
}

// With the client replaced and plugin_ reset, a standby notification must produce no delivery.
TEST_F(QmAlipayTest, DestroyedPluginHearsNoMoreResults) {
    pagePays(*plugin_, {"A1"});
    alipay_ = std::make_shared<HeadlessAlipayClient>();  // the pay callback, which holds the plug-in, is gone
    AlipayClient::install(alipay_);
    plugin_.reset();
    postAlipayReturnCode({{"resultStatus", "9000"}, {"result", R"(success="true")"}});
    EXPECT_TRUE(page_->deliveries().empty());
}

}  // namespace
}  // namespace payments_test
