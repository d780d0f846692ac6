// The desktop payment clients: payments leave as sandbox pay URLs through the
// launcher, and results come back through the return URLs.
#include "platform/desktop/DesktopPaymentClients.h"
#include "platform/desktop/SandboxPayProtocol.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

using desktop::DesktopAlipayClient;
using desktop::DesktopWeChatClient;
using nlohmann::json;

namespace {

// Stands in for the launcher. handled decides which schemes count as installed, opens is what
// every open call reports, and opened records each URI passed to open, even when open reports
// failure.
class FakeLauncher : public desktop::UriLauncher {
public:
    bool hasHandlerForScheme(const std::string& scheme) const override { return handled.count(scheme) > 0; }
    bool open(const std::string& uri) override {
        opened.push_back(uri);
        return opens;
    }
    std::set<std::string> handled;
    bool opens = true;
    std::vector<std::string> opened;
};

// Keeps only the errCode of each response, in the order they arrive; requests are ignored.
struct RecordingDelegate : WeChatClientDelegate {
    void onWeChatRequest(const WeChatRequest&) override {}
    void onWeChatResponse(const WeChatResponse& response) override { codes.push_back(response.errCode); }
    std::vector<int> codes;
};

// The parse result is dereferenced unchecked, so this is used only with URL literals that parse.
platform::Url url(const std::string& text) { return *platform::Url::fromString(text); }

const WeChatPayMessage kMessage{"wx0123456789abcdef", "1900000000", "wxprepay", "nonce", 1700000000, "Sign=WXPay",
                                "SIGN"};

// Installed and API-supported follow only the launcher's handler for the sandbox WeChat scheme.
// Sending needs that handler and a successful registration, and then reports whether the launcher
// opened the URL.
TEST(DesktopWeChatClient, PaysThroughTheSandboxOnlyWhenRegisteredAndAHandlerIsInstalled) {
    auto launcher = std::make_shared<FakeLauncher>();
    DesktopWeChatClient client(launcher);
    EXPECT_FALSE(client.isClientInstalled());
    EXPECT_FALSE(client.isClientApiSupported());
    // Registering with no identifier, while no handler is present, fails.
    EXPECT_FALSE(client.registerClient(std::nullopt, "shop"));
    EXPECT_FALSE(client.sendToClient(kMessage));

    launcher->handled.insert(sandboxpay::kWeChatScheme);
    EXPECT_TRUE(client.isClientInstalled());
    EXPECT_TRUE(client.isClientApiSupported());
    // With the handler present but no registration, nothing reaches the launcher.
    EXPECT_FALSE(client.sendToClient(kMessage)) << "not registered yet";
    EXPECT_TRUE(launcher->opened.empty());

    ASSERT_TRUE(client.registerClient("wx0123456789abcdef", "shop"));
    EXPECT_TRUE(client.sendToClient(kMessage));
    ASSERT_EQ(launcher->opened.size(), 1u);
    // The opened URI parses back with the sandbox protocol's own parser and carries the message's
    // prepay id and sign.
    auto sent = sandboxpay::parseWeChatPayUrl(launcher->opened[0]);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->prepayId, "wxprepay");
    EXPECT_EQ(sent->sign, "SIGN");

    // When the launcher fails to open, the send is reported as failed.
    launcher->opens = false;
    EXPECT_FALSE(client.sendToClient(kMessage));
}

// Only a URL whose scheme is the registered identifier is handled. Its ret=-2 reaches the delegate
// as errCode -2, while the other scheme returns false without calling the delegate.
TEST(DesktopWeChatClient, ReturnUrlsOfTheRegisteredIdentifierReachTheDelegate) {
    DesktopWeChatClient client(std::make_shared<FakeLauncher>());
    client.registerClient("wx0123456789abcdef", "shop");
    RecordingDelegate delegate;
    EXPECT_TRUE(client.handleClientURL(url("wx0123456789abcdef://pay/?ret=-2"), delegate));
    EXPECT_FALSE(client.handleClientURL(url("wxother://pay/?ret=0"), delegate));
    EXPECT_EQ(delegate.codes, std::vector<int>{-2});
}

// The Alipay sandbox handler is installed before each test. paid collects the results of the
// callback given to payWithOrder, and standby collects those of the callback given to
// handlePaymentURL.
class DesktopAlipayClientTest : public testing::Test {
protected:
    void SetUp() override { launcher_->handled.insert(sandboxpay::kAlipayScheme); }

    // The callback holds the vector by reference, so the vector must outlive every call; fixture
    // members and test locals both do.
    AlipayClient::ResultCallback recordInto(std::vector<json>& results) {
        return [&results](const json& result) { results.push_back(result); };
    }

    std::shared_ptr<FakeLauncher> launcher_ = std::make_shared<FakeLauncher>();
    DesktopAlipayClient client_{launcher_};
    std::vector<json> paid;
    std::vector<json> standby;
};

// The return URL's query is decoded, so result=success%3D%22true%22 arrives as success="true". The
// first return answers the stored pay callback and drops it, so the identical second return goes
// to the callback passed along with it.
TEST_F(DesktopAlipayClientTest, TheReturnAnswersThePayCallbackOnceThenTheStandbyCallback) {
    client_.payWithOrder("order=\"1\"&sign=\"s\"", "FendaroAlipay", recordInto(paid));
    ASSERT_EQ(launcher_->opened.size(), 1u);
    auto request = sandboxpay::parseAlipayPayUrl(launcher_->opened[0]);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->orderText, "order=\"1\"&sign=\"s\"");
    EXPECT_EQ(request->returnScheme, "FendaroAlipay");
    EXPECT_TRUE(paid.empty());

    const auto back = url("FendaroAlipay://safepay/?resultStatus=9000&result=success%3D%22true%22&memo=");
    client_.handlePaymentURL(back, recordInto(standby));
    ASSERT_EQ(paid.size(), 1u);
    EXPECT_EQ(paid[0]["resultStatus"], "9000");
    EXPECT_EQ(paid[0]["result"], "success=\"true\"");
    EXPECT_TRUE(standby.empty());

    // As after a restart: no pay callback is kept any more.
    client_.handlePaymentURL(back, recordInto(standby));
    EXPECT_EQ(paid.size(), 1u);
    EXPECT_EQ(standby.size(), 1u);
}

// Paying an order text that is already under way answers the new callback at once with
// resultStatus 5000. Nothing more is opened, and the first callback keeps waiting.
TEST_F(DesktopAlipayClientTest, AnOrderAlreadyUnderWayIsRefusedAtOnceAndNotHandedOverAgain) {
    client_.payWithOrder("order 1", "FendaroAlipay", recordInto(paid));
    std::vector<json> second;
    client_.payWithOrder("order 1", "FendaroAlipay", recordInto(second));
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0]["resultStatus"], "5000");
    EXPECT_EQ(launcher_->opened.size(), 1u);
    EXPECT_TRUE(paid.empty());
}

// One round has no handler for the Alipay scheme; the other has a handler whose launch fails. The
// order texts "order 0" and "order 1" differ, so the under-way refusal cannot answer instead. Each
// round answers 4000 at once and keeps no callback, so a later return URL goes to the callback
// passed along with it.
TEST_F(DesktopAlipayClientTest, WithoutAnAlipayApplicationThePaymentFailsAtOnce) {
    for (bool installed : {false, true}) {
        launcher_->handled.clear();
        if (installed) launcher_->handled.insert(sandboxpay::kAlipayScheme);
        launcher_->opens = !installed;  // installed, but it cannot start
        std::vector<json> results;
        client_.payWithOrder("order " + std::to_string(installed), "FendaroAlipay", recordInto(results));
        ASSERT_EQ(results.size(), 1u) << installed;
        EXPECT_EQ(results[0]["resultStatus"], "4000");
        std::vector<json> late;
        client_.handlePaymentURL(url("FendaroAlipay://safepay/?resultStatus=9000"), recordInto(late));
        EXPECT_EQ(results.size(), 1u) << "the failed payment keeps no callback";
        EXPECT_EQ(late.size(), 1u);
    }
    // Only the installed round called open; the uninstalled round failed before reaching the
    // launcher.
    EXPECT_EQ(launcher_->opened.size(), 1u);
}

}  // namespace
