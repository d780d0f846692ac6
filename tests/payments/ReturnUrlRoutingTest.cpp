// Return URLs from WeChat and Alipay: what each entry point answers, which
// notifications it posts and what it logs, with the package's real Info.plist.
#include "app/AppDelegate.h"
#include "app/WeChatApiManager.h"
#include "PaymentsFixture.h"
#include "platform/foundation/LogCapture.h"
#include "tests/support/CaseName.h"

#include <thread>

namespace payments_test {
namespace {

// Sends return URLs through each of AppDelegate's three open-URL entry points, with URL types
// written into the package's Info.plist for every case. It compares the boolean answer, the posts
// under the two return-code names, whether a held Alipay pay callback ran, and the exact log
// lines. Each entry point gets a fresh Alipay client and AppDelegate, so nothing carries over
// between them. PostedNotifications records posts only while it is alive. Further tests check that
// the standby Alipay handler owns its AppDelegate, that WeChatApiManager is one shared instance
// across threads, and which request kinds reach the manager's delegate.
struct Posted {
    std::string name;
    const void* object;
    nlohmann::json userInfo;
    bool operator==(const Posted&) const = default;
};

class PostedNotifications {
public:
    // Observes both return-code names and records name, sender and userInfo in order of posting.
    PostedNotifications() {
        for (const char* name : {"WXpayReturnCode", "AlipayReturnCode"}) {
            tokens_.push_back(platform::NotificationCenter::defaultCenter().addObserverForName(
                name, [this](const platform::Notification& n) { posted_.push_back({n.name, n.object, n.userInfo}); }));
        }
    }
    ~PostedNotifications() {
        // The observers capture this, so they must be removed before the recorder is destroyed.
        for (const auto& token : tokens_) platform::NotificationCenter::defaultCenter().removeObserver(token.get());
    }
    const std::vector<Posted>& posted() const { return posted_; }

private:
    std::vector<platform::NotificationCenter::Token> tokens_;
    std::vector<Posted> posted_;
};

enum class EntryPoint { HandleOpenURL, OpenURLSourceApplication, OpenURLOptions };

// A URL that does not parse fails the expectation and counts as not handled. The second entry
// point gets a fixed source app and a null annotation; the third gets null options.
bool openWith(EntryPoint entryPoint, AppDelegate& appDelegate, const std::string& urlText) {
    const auto url = platform::Url::fromString(urlText);
    EXPECT_TRUE(url.has_value()) << urlText;
    if (!url) return false;
    auto& application = ui::Application::shared();
    switch (entryPoint) {
        case EntryPoint::HandleOpenURL: return appDelegate.applicationHandleOpenURL(application, *url);
        case EntryPoint::OpenURLSourceApplication:
            return appDelegate.applicationOpenURLSourceApplicationAnnotation(application, *url, "com.example.wallet",
                                                                             nullptr);
        case EntryPoint::OpenURLOptions: return appDelegate.applicationOpenURLOptions(application, *url, nullptr);
    }
    // Reached only for a value outside the three enumerators.
    return false;
}

const std::string kWeChat = kWeChatAppId;
const nlohmann::json kAlipayResult = {
    {"resultStatus", "9000"}, {"result", R"(out_trade_no="A1"&success="true")"}, {"memo", "处理成功"}};
// The logged form of this URL is its percent-decoded text, spelled out as kAlipayReturnDecoded.
const std::string kAlipayReturn = HeadlessAlipayClient::returnUrl(kAlipayScheme, kAlipayResult);

// Every URL is logged first with routed. One that no handler takes is logged again with unmatched.
// A URL whose text cannot be decoded appears as "(null)".
std::string routed(const std::string& text) { return "_____________返回APP：" + text + "_______________"; }
std::string unmatched(const std::string& text) { return "_____________未处理：" + text + "_______________"; }
// Any WeChat response logs these three lines; payResponseLines adds the returnCode line that only
// pay responses get.
std::vector<std::string> responseLines(const std::string& description, int code) {
    return {"----------微信回调啊啊----------", "resp是 ：" + description, "resp.errCode是:  " + std::to_string(code)};
}
std::vector<std::string> payResponseLines(int code) {
    auto lines = responseLines("<PayResp errCode=" + std::to_string(code) + ">", code);
    lines.push_back("支付返回结果returnCode是:  " + std::to_string(code));
    return lines;
}
std::vector<std::string> concat(std::vector<std::string> first, const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

struct RoutingCase {
    const char* name;
    std::string url;
    UrlTypes types;
    bool alipayHoldsPayCallback;
    // answer is the entry point's return value. wechatCodes lists the expected "WXpayReturnCode"
    // posts. The two flags after it say whether the standby notification or the held pay callback
    // received the Alipay result.
    bool answer;
    std::vector<std::string> wechatCodes;  // "WXpayReturnCode" posts, by code
    bool alipayStandbyPosted;
    bool payCallbackCalled;
    std::vector<std::string> log;
};

class ReturnUrlRoutingTest : public PaymentsTest, public ::testing::WithParamInterface<RoutingCase> {};

TEST_P(ReturnUrlRoutingTest, EveryEntryPointAnswersAlike) {
    const auto& c = GetParam();
    writeInfoPlist(c.types);
    for (const auto entryPoint :
         {EntryPoint::HandleOpenURL, EntryPoint::OpenURLSourceApplication, EntryPoint::OpenURLOptions}) {
        alipay_ = std::make_shared<HeadlessAlipayClient>();
        AlipayClient::install(alipay_);
        std::optional<nlohmann::json> payCallbackResult;
        // When the client holds a pay callback, the Alipay result goes to it; without one,
        // AppDelegate posts "AlipayReturnCode" as a standby.
        if (c.alipayHoldsPayCallback) {
            alipay_->payWithOrder("order", kAlipayScheme, [&](const nlohmann::json& r) { payCallbackResult = r; });
        }
        auto appDelegate = std::make_shared<AppDelegate>();
        PostedNotifications notifications;
        platform::LogCapture log;

        EXPECT_EQ(openWith(entryPoint, *appDelegate, c.url), c.answer);

        std::vector<Posted> expected;
        for (const auto& code : c.wechatCodes) {
            // WeChat posts name the shared WeChatApiManager as sender and carry the code as text,
            // such as "5" for ret=5.
            expected.push_back({"WXpayReturnCode", WeChatApiManager::sharedManager().get(), {{"code", code}}});
        }
        if (c.alipayStandbyPosted) expected.push_back({"AlipayReturnCode", appDelegate.get(), kAlipayResult});
        EXPECT_EQ(notifications.posted(), expected);
        EXPECT_EQ(payCallbackResult, c.payCallbackCalled ? std::optional(kAlipayResult) : std::nullopt);
        // A callback that ran is released; one that did not run is still held.
        EXPECT_EQ(alipay_->holdsPayCallback(), c.alipayHoldsPayCallback && !c.payCallbackCalled);
        EXPECT_EQ(log.lines(), c.log);
    }
}

const std::string kPay0 = kWeChat + "://pay/?returnKey=&ret=0";
const std::string kPayCancelled = kWeChat + "://pay/?returnKey=&ret=-2";
const std::string kPay5 = kWeChat + "://pay/?returnKey=&ret=5";
const std::string kShareResponse = kWeChat + "://sendmessage/?ret=0";
const std::string kGetMessage = kWeChat + "://request/getmessage";
const std::string kAlipayReturnDecoded =
    kAlipayScheme + std::string(R"(://safepay/?resultStatus=9000&result=out_trade_no="A1"&success="true"&memo=处理成功)");
const std::string kUpperCaseAlipay = "fendaroalipay://safepay/?resultStatus=9000";
const std::string kNoSlashes = kWeChat + ":pay/?ret=0";
const std::string kMalformedEscape = kWeChat + "://pay/?ret=0&x=%zz";
const std::string kNotUtf8Escape = kWeChat + "://pay/?ret=0&x=%FF";
const std::string kSafepayOnWeChatScheme = kWeChat + "://safepay/?resultStatus=9000";
// Default UrlTypes registers both schemes, kNoTypes registers neither, and kSameScheme registers
// the WeChat app id for both.
const UrlTypes kBothTypes{};
const UrlTypes kNoTypes{std::nullopt, std::nullopt};
const UrlTypes kSameScheme{kWeChatAppId, kWeChatAppId};

// Alipay returns answer false even when their result is delivered, and log unmatched after routed.
// Scheme matching is case-sensitive and needs "//". When both types share a scheme, WeChat takes
// the URL: a pay URL posts its code, while a safepay URL answers false, posts nothing and logs
// only routed. A WeChat request or a non-pay response answers true but posts nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReturnUrlRoutingTest,
    ::testing::Values(
        RoutingCase{"WeChatPaySuccess", kPay0, kBothTypes, false, true, {"0"}, false, false,
                    concat({routed(kPay0)}, payResponseLines(0))},
        RoutingCase{"WeChatPayCancelled", kPayCancelled, kBothTypes, false, true, {"-2"}, false, false,
                    concat({routed(kPayCancelled)}, payResponseLines(-2))},
        RoutingCase{"WeChatPayCodeFive", kPay5, kBothTypes, false, true, {"5"}, false, false,
                    concat({routed(kPay5)}, payResponseLines(5))},
        RoutingCase{"WeChatOtherResponse", kShareResponse, kBothTypes, false, true, {}, false, false,
                    concat({routed(kShareResponse)}, responseLines("<SendMessageResp errCode=0>", 0))},
        RoutingCase{"WeChatRequest", kGetMessage, kBothTypes, false, true, {}, false, false, {routed(kGetMessage)}},
        RoutingCase{"AlipayWithPayCallback", kAlipayReturn, kBothTypes, true, false, {}, false, true,
                    {routed(kAlipayReturnDecoded), unmatched(kAlipayReturnDecoded)}},
        RoutingCase{"AlipayWithoutPayCallback", kAlipayReturn, kBothTypes, false, false, {}, true, false,
                    {routed(kAlipayReturnDecoded), unmatched(kAlipayReturnDecoded)}},
        RoutingCase{"SchemeDifferingInCase", kUpperCaseAlipay, kBothTypes, true, false, {}, false, false,
                    {routed(kUpperCaseAlipay), unmatched(kUpperCaseAlipay)}},
        RoutingCase{"NoDoubleSlash", kNoSlashes, kBothTypes, false, false, {}, false, false,
                    {routed(kNoSlashes), unmatched(kNoSlashes)}},
        RoutingCase{"MalformedEscape", kMalformedEscape, kBothTypes, false, false, {}, false, false,
                    {routed("(null)"), unmatched("(null)")}},
        RoutingCase{"EscapeNotUtf8", kNotUtf8Escape, kBothTypes, false, false, {}, false, false,
                    {routed("(null)"), unmatched("(null)")}},
        RoutingCase{"NoUrlTypesWeChat", kPay0, kNoTypes, false, false, {}, false, false,
                    {routed(kPay0), unmatched(kPay0)}},
        RoutingCase{"NoUrlTypesAlipay", kAlipayReturn, kNoTypes, true, false, {}, false, false,
                    {routed(kAlipayReturnDecoded), unmatched(kAlipayReturnDecoded)}},
        RoutingCase{"SameSchemeGoesToWeChat", kPay0, kSameScheme, false, true, {"0"}, false, false,
                    concat({routed(kPay0)}, payResponseLines(0))},
        RoutingCase{"SameSchemeAlipayFormStillWeChat", kSafepayOnWeChatScheme, kSameScheme, false, false, {}, false,
                    false, {routed(kSafepayOnWeChatScheme)}}),
    fendaro::test::CaseName());

TEST_F(PaymentsTest, StandbyCallbackKeepsItsAppDelegateAlive) {
    auto appDelegate = std::make_shared<AppDelegate>();
    const void* address = appDelegate.get();
    // The handler returned here holds the AppDelegate, so releasing the last outside pointer does
    // not free it.
    std::weak_ptr<AppDelegate> watch = appDelegate;
    auto handler = appDelegate->alipayReturnHandler();
    appDelegate.reset();
    EXPECT_FALSE(watch.expired());

    PostedNotifications notifications;
    handler(kAlipayResult);
    // The standby post names the original AppDelegate as its sender.
    EXPECT_EQ(notifications.posted(), (std::vector<Posted>{{"AlipayReturnCode", address, kAlipayResult}}));
    handler = nullptr;
    // Clearing the handler drops the last owner.
    EXPECT_TRUE(watch.expired());
}

TEST(WeChatApiManagerTest, OneInstanceForEveryThread) {
    std::vector<std::shared_ptr<WeChatApiManager>> seen(8);
    std::vector<std::thread> threads;
    // Eight threads call sharedManager at the same time; every slot must hold the very pointer a
    // later call returns.
    for (auto& slot : seen) threads.emplace_back([&slot] { slot = WeChatApiManager::sharedManager(); });
    for (auto& thread : threads) thread.join();
    for (const auto& manager : seen) EXPECT_EQ(manager, WeChatApiManager::sharedManager());
}

// Overrides only two of the delegate's operations, so the other request kinds must not reach it.
class RecordingManagerDelegate : public WeChatApiManagerDelegate {
public:
    void managerDidRecvGetMessageReq(const WeChatRequest& request) override { calls.push_back("get:" + request.description); }
    void managerDidRecvLaunchFromWeChatReq(const WeChatRequest& request) override {
        calls.push_back("launch:" + request.description);
    }
    std::vector<std::string> calls;
};

TEST(WeChatApiManagerTest, RequestsReachOnlyTheOperationsTheDelegateProvides) {
    auto& manager = *WeChatApiManager::sharedManager();
    auto delegate = std::make_shared<RecordingManagerDelegate>();
    const WeChatRequest requests[] = {{WeChatRequestKind::GetMessage, "g"},
                                      {WeChatRequestKind::ShowMessage, "s"},
                                      {WeChatRequestKind::LaunchFromWeChat, "l"},
                                      {WeChatRequestKind::Other, "o"}};
    // Requests sent before any delegate is set must be dropped without failing.
    for (const auto& request : requests) manager.onWeChatRequest(request);  // no delegate yet
    manager.setDelegate(delegate);
    platform::LogCapture log;
    for (const auto& request : requests) manager.onWeChatRequest(request);
    // ShowMessage and Other requests are skipped without a log line.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"get:g", "launch:l"}));
    EXPECT_TRUE(log.lines().empty());

    delegate.reset();  // a delegate that went away counts as absent
    for (const auto& request : requests) manager.onWeChatRequest(request);
    // Clears the delegate so the shared singleton carries no delegate into later tests.
    manager.setDelegate({});
}

}  // namespace
}  // namespace payments_test
