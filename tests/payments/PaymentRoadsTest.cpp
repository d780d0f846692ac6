// Whole payment roads as the page sees them: page calls through the shell's
// bridge into the registered plug-ins, return URLs through the application
// delegate, and answers read back from the scripts evaluated in the page, with
// the page forgetting a callback once it has had its answer.
#include "app/AppDelegate.h"
#include "app/RegisterPlugins.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/MainQueuePump.h"
#include "platform/shell/ScriptedWebViewEngine.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "shell/MainViewController.h"
#include "PaymentsFixture.h"
#include "tests/support/CaseName.h"

namespace payments_test {
namespace {

// Shop answer that lets a WeChat pay call go ahead. In every road that uses it, the page's answer
// comes from the return URL opened afterwards, not from this body.
const nlohmann::json kWeChatOrder = {
    {"appid", "wx0"}, {"noce_str", "n0"}, {"mch_id", "1900000109"}, {"prepay_id", "wx2017"}};
// Return URLs under the app id's scheme, opened through the application delegate: in the roads,
// ret=0 reaches the page as kOK with message "0" and ret=-2 as kError with "-2".
const std::string kWeChatPaid = std::string(kWeChatAppId) + "://pay/?ret=0";
const std::string kWeChatCancelled = std::string(kWeChatAppId) + "://pay/?ret=-2";
// Result dictionaries for HeadlessAlipayClient::returnUrl: status "9000" with success="true" in
// result is judged OK, and "6001" is judged an error.
const nlohmann::json kAlipayPaid = {{"resultStatus", "9000"}, {"result", R"(out_trade_no="A1"&success="true")"}};
const nlohmann::json kAlipayCancelled = {{"resultStatus", "6001"}, {"memo", "用户中途取消"}};

// One action of a road; kind decides which of text, callbackId and arguments run() reads.
struct Step {
    enum class Kind { Pay, ShopAnswers, Open, AlipayLosesItsCallback } kind;
    std::string text;  // service, answer body or URL
    std::string callbackId;
    nlohmann::json arguments;
};

// The page calls `pay` on the plug-in registered under service, using the page's own callback
// identifier.
Step pay(const std::string& service, const std::string& callbackId, nlohmann::json arguments) {
    return {Step::Kind::Pay, service, callbackId, std::move(arguments)};
}
// The body is dumped, so a JSON string becomes a quoted string: shopAnswers("not json") serves
// "\"not json\"", which is neither an order array nor an object.
Step shopAnswers(const nlohmann::json& body) { return {Step::Kind::ShopAnswers, body.dump(), {}, nullptr}; }
Step open(const std::string& url) { return {Step::Kind::Open, url, {}, nullptr}; }
// Goes through the application delegate like open(), with the URL the headless client builds for
// this result under kAlipayScheme.
Step alipayReturns(const nlohmann::json& result) {
    return open(HeadlessAlipayClient::returnUrl(kAlipayScheme, result));
}
// As after a restart during the payment: the Alipay library holds no pay callback.
Step alipayLosesItsCallback() { return {Step::Kind::AlipayLosesItsCallback, {}, {}, nullptr}; }

// One answer that reached a waiting page callback; the defaulted == lets EXPECT_EQ compare whole
// vectors of them.
struct Seen {
    std::string callbackId;
    int status;
    nlohmann::json message;
    bool operator==(const Seen&) const = default;
};

// gtest calls this to print a failing Seen, e.g. W1:1:"0".
void PrintTo(const Seen& seen, std::ostream* out) {
    *out << seen.callbackId << ":" << seen.status << ":" << seen.message.dump();
}

// pageSees lists the answers the page should receive, in the order they arrive.
struct Road {
    const char* name;
    std::vector<Step> steps;
    std::vector<Seen> pageSees;
};

class PaymentRoadsTest : public PaymentsTest, public ::testing::WithParamInterface<Road> {
protected:
    // config.json registers the two plug-ins under the service names WechatPay and Alipay that
    // pay() steps use.
    void SetUp() override {
        PaymentsTest::SetUp();
        fendaro::test::writeFile(
            package_ / "config.json",
            nlohmann::json{{"startPage", "index.html"},
                           {"plugins", {{"WechatPay", {{"class", "QmWechatPay"}}}, {"Alipay", {{"class", "QmAlipay"}}}}}}
                .dump());
        fendaro::test::writeFile(package_ / "www/index.html", "<!DOCTYPE html><title>shop</title>");
        fendaro::test::writeFile(home_ / "caches/www/index.html", "<!DOCTYPE html><title>shop</title>");
        registerSystemPlugins();
        // The factory is set before the controller is made and shown, so the engine made for it is
        // the scripted one, kept in engine_ for run() and pageSees().
        ShellViewController::setEngineFactory([this](ui::Rect) {
            engine_ = std::make_shared<ScriptedWebViewEngine>();
            return engine_;
        });
        window_ = std::make_shared<ui::Window>(ui::Application::shared().screenBounds());
        controller_ = MainViewController::init();
        window_->setRootViewController(controller_);
        window_->makeKeyAndVisible();
        appDelegate_ = std::make_shared<AppDelegate>();
    }

    // The factory's lambda captures this, so it is cleared before the fixture goes away; the
    // shared Application is replaced by a fresh one so the next test starts clean.
    void TearDown() override {
        window_.reset();
        controller_.reset();
        ShellViewController::setEngineFactory({});
        ui::Application::shared() = ui::Application();
        PaymentsTest::TearDown();
    }

    // Every step ends by draining the main queue, so any work the step posted there has run before
    // the next step or the final check.
    void run(const Step& step) {
        switch (step.kind) {
            case Step::Kind::Pay:
                // Marked as waiting before the call, as the page does, so an answer sent during
                // the call itself still counts.
                waiting_.insert(step.callbackId);
                engine_->callPlugin(step.callbackId, step.text, "pay", step.arguments);
                break;
            case Step::Kind::ShopAnswers: shop_.answerWith(step.text); break;
            case Step::Kind::Open:
                appDelegate_->applicationOpenURLOptions(ui::Application::shared(),
                                                        *platform::Url::fromString(step.text), nullptr);
                break;
            // A fresh client replaces the one that holds the pay callback, so a later return can
            // only be answered through the plug-in's standby road.
            case Step::Kind::AlipayLosesItsCallback:
                alipay_ = std::make_shared<HeadlessAlipayClient>();
                AlipayClient::install(alipay_);
                break;
        }
        drainMainQueue();
    }

    // Posts a marker and pumps the main queue until the marker has run.
    static void drainMainQueue() {
        auto reached = std::make_shared<bool>(false);
        platform::mainqueue::post([reached] { *reached = true; });
        platform::mainqueue::pumpUntil([reached] { return *reached; });
    }

    // The answers that reached a waiting page callback, in order.
    std::vector<Seen> pageSees() {
        // Each answer is a script such as fendaro.nativeCallback("W1",1,"0",false); wrapping its
        // arguments in brackets parses them as the JSON array ["W1",1,"0",false], i.e. callback,
        // status, message, keep-callback.
        std::vector<Seen> seen;
        const std::string prefix = "fendaro.nativeCallback(";
        for (const auto& script : engine_->evaluatedScripts()) {
            if (!script.starts_with(prefix) || !script.ends_with(")")) continue;
            const auto call = nlohmann::json::parse(
                "[" + script.substr(prefix.size(), script.size() - prefix.size() - 1) + "]");
            const auto callbackId = call[0].get<std::string>();
            // Answers to a callback that was never called, or that is already retired, are
            // dropped. This mutates waiting_, so the method is called once per test.
            if (waiting_.count(callbackId) == 0) continue;
            // An answer without keep-callback retires its callback, so in
            // AlipayStandbyNeverAnswersTwice the second return for A1 is not seen.
            if (!call[3].get<bool>()) waiting_.erase(callbackId);
            seen.push_back({callbackId, call[1].get<int>(), call[2]});
        }
        return seen;
    }

    std::shared_ptr<ScriptedWebViewEngine> engine_;
    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<MainViewController> controller_;
    std::shared_ptr<AppDelegate> appDelegate_;
    std::set<std::string> waiting_;
};

TEST_P(PaymentRoadsTest, EachRoadEndsInTheAnswerOfItsPayCall) {
    for (const auto& step : GetParam().steps) run(step);
    EXPECT_EQ(pageSees(), GetParam().pageSees);
}

// Status numbers as they appear in the nativeCallback scripts.
constexpr int kOK = 1;
constexpr int kError = 9;
// Shop answers for Alipay: order text and signature, differing only in out_trade_no.
const nlohmann::json kAlipayOrder = {"partner=\"2088\"&out_trade_no=\"A1\"", "c2lnbg=="};
const nlohmann::json kOtherAlipayOrder = {"partner=\"2088\"&out_trade_no=\"A2\"", "c2lnbg=="};

// In AlipayRefusesTheSameOrderTwice, A2 is refused at once while A1 still gets its OK from the
// return. In AlipayStandbySkipsACallThatWasNotHandedOff and AlipayShopAnswerUnusable, nothing
// reaches the page at all.
INSTANTIATE_TEST_SUITE_P(
    Roads, PaymentRoadsTest,
    ::testing::Values(
        Road{"WeChatPaid",
             {shopAnswers(kWeChatOrder), pay("WechatPay", "W1", {"A1", "tok"}), open(kWeChatPaid)},
             {{"W1", kOK, "0"}}},
        Road{"WeChatCancelled",
             {shopAnswers(kWeChatOrder), pay("WechatPay", "W1", {"A1", "tok"}), open(kWeChatCancelled)},
             {{"W1", kError, "-2"}}},
        Road{"WeChatShopRefuses",
             {shopAnswers({{"errors", {{"error", {{"type", "订单已支付"}}}}}}), pay("WechatPay", "W1", {"A1", "tok"})},
             {{"W1", kError, "订单已支付"}}},
        Road{"WeChatOvertakenByANewerPayCall",
             {shopAnswers(kWeChatOrder), pay("WechatPay", "W1", {"A1", "tok"}), pay("WechatPay", "W2", {"A2", "tok"}),
              open(kWeChatPaid)},
             {{"W2", kOK, "0"}}},
        Road{"WeChatResultAfterAFailedPayCall",
             {shopAnswers(kWeChatOrder), pay("WechatPay", "W1", {"A1", "tok"}), pay("WechatPay", "W2", {"A2"}),
              open(kWeChatPaid)},
             {{"W2", kError, "参数错误!"}}},
        Road{"AlipayPaid", {shopAnswers(kAlipayOrder), pay("Alipay", "A1", {"A1"}), alipayReturns(kAlipayPaid)},
             {{"A1", kOK, nullptr}}},
        Road{"AlipayCancelled",
             {shopAnswers(kAlipayOrder), pay("Alipay", "A1", {"A1"}), alipayReturns(kAlipayCancelled)},
             {{"A1", kError, nullptr}}},
        Road{"AlipayOvertakenByAnotherOrder",
             {shopAnswers(kAlipayOrder), pay("Alipay", "A1", {"A1"}), shopAnswers(kOtherAlipayOrder),
              pay("Alipay", "A2", {"A2"}), alipayReturns(kAlipayPaid)},
             {{"A2", kOK, nullptr}}},
        Road{"AlipayRefusesTheSameOrderTwice",
             {shopAnswers(kAlipayOrder), pay("Alipay", "A1", {"A1"}), pay("Alipay", "A2", {"A1"}),
              alipayReturns(kAlipayPaid)},
             {{"A2", kError, nullptr}, {"A1", kOK, nullptr}}},
        Road{"AlipayResultAfterAFailedPayCall",
             {shopAnswers(kAlipayOrder), pay("Alipay", "A1", {"A1"}), pay("Alipay", "A2", {""}),
              alipayReturns(kAlipayPaid)},
             {{"A1", kOK, nullptr}}},
        Road{"AlipayStandbyAnswersTheHandedOffCall",
             {shopAnswers(kAlipayOrder), pay("Alipay", "A1", {"A1"}), alipayLosesItsCallback(),
              alipayReturns(kAlipayPaid)},
             {{"A1", kOK, nullptr}}},
        Road{"AlipayStandbyNeverAnswersTwice",
             {shopAnswers(kAlipayOrder), pay("Alipay", "A1", {"A1"}), alipayReturns(kAlipayCancelled),
              alipayReturns(kAlipayPaid)},
             {{"A1", kError, nullptr}}},
        Road{"AlipayStandbySkipsACallThatWasNotHandedOff",
             {shopAnswers(kAlipayOrder), pay("Alipay", "A1", {"A1"}), pay("Alipay", "A2", nlohmann::json::array()),
              alipayLosesItsCallback(), alipayReturns(kAlipayPaid)},
             {}},
        Road{"AlipayStandbyWithoutPayCall", {alipayReturns(kAlipayPaid)}, {}},
        Road{"AlipayShopAnswerUnusable",
             {shopAnswers("not json"), pay("Alipay", "A1", {"A1"}), alipayReturns(kAlipayPaid)}, {}}),
    fendaro::test::CaseName());

}  // namespace
}  // namespace payments_test
