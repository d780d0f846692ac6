// The WeChat Pay plug-in against a real shop server on 127.0.0.1, the headless
// WeChat client and a command delegate that plays the page.
#include "Plugins/wechatpay/QmWechatPay.h"
#include "Plugins/wechatpay/WXPayRequest.h"
#include "PaymentsFixture.h"
#include "platform/foundation/FixedWallClock.h"
#include "platform/foundation/LogCapture.h"
#include "tests/support/CaseName.h"

namespace payments_test {
namespace {

// Drives QmWechatPay's pay command end to end. The page issues a call through pagePays, and the
// plugin checks the WeChat client and the two text arguments. It then asks the shop server for an
// order, signs it with the merchant key and hands it to the WeChat client. A later
// "WXpayReturnCode" post answers the call. The fixture notes how many answers the page had when an
// alert appeared, so failures can prove the alert came first. Tests are grouped by the stage where
// a call ends: before any request, on the shop answer, at signing, or on the returned code.
const nlohmann::json kOrder = {{"appid", "wx0"}, {"noce_str", "n0"}, {"mch_id", "1900000109"}, {"prepay_id", "wx2017"}};

class QmWechatPayTest : public PaymentsTest {
protected:
    void SetUp() override {
        PaymentsTest::SetUp();
        plugin_ = startPlugin<QmWechatPay>();
        // The presenter lambda captures this, so TearDown must reset it before the fixture goes
        // away. It stores the count of answers at the moment an alert is shown, which
        // expectFailure then requires to be zero.
        ui::AlertView::setPresenter([this](const auto&) { answersBeforeAlert_ = page_->deliveries().size(); });
    }
    void TearDown() override {
        ui::AlertView::setPresenter({});
        PaymentsTest::TearDown();
    }

    static void postReturnCode(nlohmann::json userInfo) {
        // The sender is null here, yet the plugin still answers, so what it reacts to is the name
        // and the userInfo, not who posted.
        platform::NotificationCenter::defaultCenter().post("WXpayReturnCode", nullptr, std::move(userInfo));
    }

    // The one answer of the call, and the alert it showed (if any).
    void expectFailure(const std::string& callbackId, const std::optional<std::string>& text) {
        // A failing call gets exactly one error answer. Its message is the text, or JSON null when
        // there is none; with no text there is also no alert at all.
        ASSERT_EQ(page_->deliveries().size(), 1u);
        const auto& delivery = page_->deliveries().front();
        EXPECT_EQ(delivery.callbackId, callbackId);
        EXPECT_EQ(delivery.status, CommandStatus::Error);
        EXPECT_EQ(delivery.message, text ? nlohmann::json(*text) : nlohmann::json());
        const auto& alerts = ui::shownAlerts();
        if (!text) {
            EXPECT_TRUE(alerts.empty());
            return;
        }
        ASSERT_EQ(alerts.size(), 1u);
        // If the presenter ran after the answer was delivered, this would be 1, not 0.
        EXPECT_EQ(answersBeforeAlert_, 0u) << "the alert comes before the answer";
        EXPECT_EQ(alerts.front()->title(), "提示");
        EXPECT_EQ(alerts.front()->message(), *text);
        EXPECT_EQ(alerts.front()->buttonTitle(), "确定");
    }

    std::shared_ptr<QmWechatPay> plugin_;
    std::size_t answersBeforeAlert_ = 0;
};

// Every case here has a text, so each one expects an alert.
struct EarlyFailureCase {
    const char* name;
    bool installed;
    bool apiSupported;
    nlohmann::json arguments;
    const char* text;
};

class QmWechatPayEarlyFailureTest : public QmWechatPayTest, public ::testing::WithParamInterface<EarlyFailureCase> {};

TEST_P(QmWechatPayEarlyFailureTest, AnswersAtOnceWithAnAlertAndAsksNoServer) {
    const auto& c = GetParam();
    wechat_->setInstalled(c.installed);
    wechat_->setApiSupported(c.apiSupported);
    const auto callbackId = pagePays(*plugin_, c.arguments);
    expectFailure(callbackId, std::string(c.text));
    EXPECT_TRUE(shop_.requests().empty());
    EXPECT_TRUE(wechat_->sentMessages().empty());
    // Installation is checked once. The API check runs only when the client is installed, and
    // arguments only after both, as the first case shows: empty arguments still give the
    // not-installed text.
    EXPECT_EQ(wechat_->installedChecks(), 1);
    EXPECT_EQ(wechat_->apiSupportedChecks(), c.installed ? 1 : 0);
}

// Valid arguments are two non-empty strings; a third is accepted, as the next test passes
// "ignored". Too few arguments, an empty text, a number, a null, a list or an object all end with
// the same argument text.
INSTANTIATE_TEST_SUITE_P(
    Cases, QmWechatPayEarlyFailureTest,
    ::testing::Values(
        EarlyFailureCase{"NotInstalledBeforeArguments", false, true, nlohmann::json::array(), "未安装微信!"},
        EarlyFailureCase{"ApiUnsupported", true, false, {"A1", "tok"}, "您的微信无法支付，请升级微信"},
        EarlyFailureCase{"NoArguments", true, true, nlohmann::json::array(), "参数错误!"},
        EarlyFailureCase{"OneArgument", true, true, {"A1"}, "参数错误!"},
        EarlyFailureCase{"EmptyOrderNumber", true, true, {"", "tok"}, "参数错误!"},
        EarlyFailureCase{"EmptyOrderNumberAndToken", true, true, {"", ""}, "参数错误!"},
        EarlyFailureCase{"EmptyToken", true, true, {"A1", ""}, "参数错误!"},
        EarlyFailureCase{"NumberOrderNumber", true, true, {12345, "tok"}, "参数错误!"},
        EarlyFailureCase{"NullToken", true, true, {"A1", nullptr}, "参数错误!"},
        EarlyFailureCase{"ListOrderNumber", true, true, {{"A1"}, "tok"}, "参数错误!"},
        EarlyFailureCase{"ObjectToken", true, true, {"A1", {{"t", 1}}}, "参数错误!"}),
    fendaro::test::CaseName());

// These texts hold &, =, +, #, %, spaces and non-ASCII, so they only arrive unchanged if the
// plugin escapes them. The third argument never reaches the server.
TEST_F(QmWechatPayTest, ArgumentsReachTheShopServerAsTheSameText) {
    const std::pair<std::string, std::string> cases[] = {
        {"A&1=2", "tok#en"}, {"a b+c", "x=y&z"}, {"订单 号", "令牌%20"}, {"100%", "a/b?c"}};
    for (const auto& [orderNumber, accessToken] : cases) {
        pagePays(*plugin_, {orderNumber, accessToken, "ignored"});
    }
    const auto requests = shop_.requests();
    ASSERT_EQ(requests.size(), std::size(cases));
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const std::vector<std::pair<std::string, std::string>> expected = {
            {"out_trade_no", cases[i].first}, {"access_token", cases[i].second}, {"source", "fdrap"}};
        EXPECT_EQ(requests[i].method, "GET");
        // If the target has no '?', find returns npos and substr keeps the whole target.
        EXPECT_EQ(requests[i].target.substr(0, requests[i].target.find('?')), "/kvtws/v1/vomra/wxpay/native");
        EXPECT_EQ(requests[i].query, expected) << requests[i].target;
    }
}

struct ShopAnswerCase {
    const char* name;
    std::string body;
    int status;
    // nullopt means an error answer with a null message and no alert; a value means that exact
    // text in both the answer and an alert.
    std::optional<std::string> text;
};

class QmWechatPayShopAnswerTest : public QmWechatPayTest, public ::testing::WithParamInterface<ShopAnswerCase> {};

TEST_P(QmWechatPayShopAnswerTest, FailsBeforeTheHandOff) {
    shop_.answerWith(GetParam().body, GetParam().status);
    const auto callbackId = pagePays(*plugin_, {"A1", "tok"});
    expectFailure(callbackId, GetParam().text);
    EXPECT_TRUE(wechat_->sentMessages().empty());
}

// Both helpers work on a copy, so kOrder stays intact while tests derive broken shop answers from
// it.
nlohmann::json withEntry(nlohmann::json object, const char* key, nlohmann::json value) {
    object[key] = std::move(value);
    return object;
}

nlohmann::json without(nlohmann::json object, const char* key) {
    object.erase(key);
    return object;
}

// A text errors.error.type decides the answer whatever the HTTP status, even when a full order
// sits beside it. An empty type still shows an empty alert. Any other shape ends silently:
// non-JSON, an array, no prepay_id, a number mch_id, or an empty body.
INSTANTIATE_TEST_SUITE_P(
    Cases, QmWechatPayShopAnswerTest,
    ::testing::Values(
        ShopAnswerCase{"ErrorType", R"({"errors":{"error":{"type":"订单已关闭"}}})", 200, "订单已关闭"},
        ShopAnswerCase{"ErrorTypeWithServerErrorStatus", R"({"errors":{"error":{"type":"busy"}}})", 500, "busy"},
        ShopAnswerCase{"EmptyType", R"({"errors":{"error":{"type":""}}})", 200, ""},
        ShopAnswerCase{"NoType", R"({"errors":{"error":{}}})", 200, std::nullopt},
        ShopAnswerCase{"EmptyErrors", R"({"errors":{}})", 200, std::nullopt},
        ShopAnswerCase{"ErrorsNotAnObject", R"({"errors":"bad"})", 200, std::nullopt},
        ShopAnswerCase{"ErrorNotAnObject", R"({"errors":{"error":["x"]}})", 200, std::nullopt},
        ShopAnswerCase{"TypeNotAText", R"({"errors":{"error":{"type":7}}})", 200, std::nullopt},
        ShopAnswerCase{"ErrorsAndAnOrder", withEntry(kOrder, "errors", {{"error", {{"type", "x"}}}}).dump(), 200, "x"},
        ShopAnswerCase{"NotJson", "<html>502 Bad Gateway</html>", 502, std::nullopt},
        ShopAnswerCase{"ArrayInsteadOfObject", kOrder.dump().insert(0, "[").append("]"), 200, std::nullopt},
        ShopAnswerCase{"NoPrepayId", without(kOrder, "prepay_id").dump(), 200, std::nullopt},
        ShopAnswerCase{"EmptyBody", "", 200, std::nullopt},
        ShopAnswerCase{"NumberMerchantId", withEntry(kOrder, "mch_id", 1900000109).dump(), 200, std::nullopt}),
    fendaro::test::CaseName());

TEST_F(QmWechatPayTest, NoAnswerFromTheShopServerFailsWithoutText) {
    writeSettings({{"shopServerBaseUrl", "http://127.0.0.1:1/"}});
    const auto callbackId = pagePays(*plugin_, {"A1", "tok"});
    expectFailure(callbackId, std::nullopt);
}

TEST_F(QmWechatPayTest, WithoutMerchantKeyNothingIsSigned) {
    // With empty secrets there is no merchant key, so even a complete order fails silently and
    // nothing goes to WeChat.
    writeSecrets(nlohmann::json::object());
    shop_.answerWith(kOrder.dump());
    const auto callbackId = pagePays(*plugin_, {"A1", "tok"});
    expectFailure(callbackId, std::nullopt);
    EXPECT_TRUE(wechat_->sentMessages().empty());
}

TEST_F(QmWechatPayTest, OrderIsSignedWithTheMerchantKeyAndNothingLogsIt) {
    // The fixed clock pins the timestamp, which enters the signed text, so the digest is
    // reproducible. The server's own "sign" is not reused.
    platform::FixedWallClock clock(1700000000);
    shop_.answerWith(withEntry(kOrder, "sign", "SERVERSIGN").dump());
    platform::LogCapture log;
    pagePays(*plugin_, {"A1", "secret-access-token"});

    // A handed-off call stays open, so the page has no answer until WeChat's return code arrives.
    EXPECT_TRUE(page_->deliveries().empty());
    ASSERT_EQ(wechat_->sentMessages().size(), 1u);
    // appid=wx0&noncestr=n0&package=Sign=WXPay&partnerid=1900000109&prepayid=wx2017&timestamp=1700000000&key=<key>
    EXPECT_EQ(wechat_->sentMessages().front().sign, "A82ED2647CFC62FA6C7A4E869DC01968");
    // The log must hold neither the merchant key, the access token, nor any part of the shop
    // server path.
    EXPECT_FALSE(log.contains(kMerchantKey));
    EXPECT_FALSE(log.contains("secret-access-token"));
    EXPECT_FALSE(log.contains("kvtws"));
}

struct ReturnCodeCase {
    const char* name;
    nlohmann::json userInfo;
    CommandStatus status;
    nlohmann::json message;
};

class QmWechatPayReturnCodeTest : public QmWechatPayTest, public ::testing::WithParamInterface<ReturnCodeCase> {};

// Unlike a failure before hand-off, a returned code answers without showing an alert.
TEST_P(QmWechatPayReturnCodeTest, AnswersTheHandedOffCallWithoutAlert) {
    shop_.answerWith(kOrder.dump());
    const auto callbackId = pagePays(*plugin_, {"A1", "tok"});
    ASSERT_EQ(wechat_->sentMessages().size(), 1u);
    postReturnCode(GetParam().userInfo);
    // reachedPage leaves out deliveries with no callback id, which deliveries still records, as
    // ResultBeforeAnyPayCallReachesNoPage shows.
    const auto reached = page_->reachedPage();
    ASSERT_EQ(reached.size(), 1u);
    const auto& delivery = reached.front();
    EXPECT_EQ(delivery.callbackId, callbackId);
    EXPECT_EQ(delivery.status, GetParam().status);
    EXPECT_EQ(delivery.message, GetParam().message);
    EXPECT_TRUE(ui::shownAlerts().empty());
}

// Only the text "0" succeeds. Other code texts are errors carrying that text. A number 0, a
// missing code or a null userInfo gives an error with a null message.
INSTANTIATE_TEST_SUITE_P(
    Cases, QmWechatPayReturnCodeTest,
    ::testing::Values(ReturnCodeCase{"Success", {{"code", "0"}}, CommandStatus::OK, "0"},
                      ReturnCodeCase{"Cancelled", {{"code", "-2"}}, CommandStatus::Error, "-2"},
                      ReturnCodeCase{"Failed", {{"code", "-1"}}, CommandStatus::Error, "-1"},
                      ReturnCodeCase{"ZeroAsNumber", {{"code", 0}}, CommandStatus::Error, nullptr},
                      ReturnCodeCase{"NoCode", nlohmann::json::object(), CommandStatus::Error, nullptr},
                      ReturnCodeCase{"NoUserInfo", nullptr, CommandStatus::Error, nullptr}),
    fendaro::test::CaseName());

TEST_F(QmWechatPayTest, ResultBeforeAnyPayCallReachesNoPage) {
    // Even with no pay call yet, the return produces a delivery, but it has no callback id and so
    // reaches no page.
    postReturnCode({{"code", "0"}});
    ASSERT_EQ(page_->deliveries().size(), 1u);
    EXPECT_EQ(page_->deliveries().front().callbackId, std::nullopt);
    EXPECT_TRUE(page_->reachedPage().empty());
}

// WeChat's return names no call: it answers whichever call came last, even
// one that has had its answer already.
TEST_F(QmWechatPayTest, AResultAfterAFailedCallAnswersThatCallASecondTime) {
    shop_.answerWith(kOrder.dump());
    pagePays(*plugin_, {"A1", "tok"});
    // One argument makes this call fail at once, and it becomes the latest call. The code from the
    // first call's hand-off therefore lands on it.
    const auto failedCall = pagePays(*plugin_, {"A2"});
    postReturnCode({{"code", "0"}});
    const auto& deliveries = page_->deliveries();
    // The first call, A1, never gets an answer of its own.
    ASSERT_EQ(deliveries.size(), 2u);
    EXPECT_EQ(deliveries[0].callbackId, failedCall);
    EXPECT_EQ(deliveries[0].status, CommandStatus::Error);
    EXPECT_EQ(deliveries[1].callbackId, failedCall);
    EXPECT_EQ(deliveries[1].status, CommandStatus::OK);
    EXPECT_EQ(deliveries[1].message, "0");
}

TEST_F(QmWechatPayTest, DestroyedPluginHearsNoMoreResults) {
    shop_.answerWith(kOrder.dump());
    pagePays(*plugin_, {"A1", "tok"});
    // Releasing the plugin means the same post afterwards produces no delivery at all.
    plugin_.reset();
    postReturnCode({{"code", "0"}});
    EXPECT_TRUE(page_->deliveries().empty());
}

}  // namespace
}  // namespace payments_test
