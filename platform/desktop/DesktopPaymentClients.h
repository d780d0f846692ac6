#pragma once
// The WeChat and Alipay clients of the desktop host. Each hands a payment to a
// payment application by opening a sandbox pay URL (SandboxPayProtocol.h) and
// learns the outcome from the return URL that the application opens, read as
// the headless clients read it. A payment application counts as installed
// while some application handles its scheme.
#include "platform/alipay/HeadlessAlipayClient.h"
#include "platform/desktop/UriLauncher.h"
#include "platform/wechat/HeadlessWeChatClient.h"

#include <memory>

namespace desktop {

class DesktopWeChatClient : public WeChatClient {
public:
    explicit DesktopWeChatClient(std::shared_ptr<UriLauncher> launcher);

    bool registerClient(const std::optional<std::string>& appId, const std::string& description) override;
    bool isClientInstalled() const override;
    bool isClientApiSupported() const override;
    // False before registration, without a WeChat application, or when it cannot start.
    bool sendToClient(const WeChatPayMessage& message) override;
    bool handleClientURL(const platform::Url& url, WeChatClientDelegate& delegate) override;

private:
    std::shared_ptr<UriLauncher> launcher_;
    HeadlessWeChatClient returns_;
};

class DesktopAlipayClient : public AlipayClient {
public:
    explicit DesktopAlipayClient(std::shared_ptr<UriLauncher> launcher);

    // Without an Alipay application there is no cashier on the desktop: the
    // payment fails at once ("resultStatus" "4000"), as it does when the
    // application cannot be started.
    void payWithOrder(const std::string& orderText, const std::string& scheme, ResultCallback callback) override;
    void handlePaymentURL(const platform::Url& url, ResultCallback standbyCallback) override;

private:
    std::shared_ptr<UriLauncher> launcher_;
    HeadlessAlipayClient payments_;
};

// Makes both the process-wide clients, opening URLs through GIO.
void installDesktopPaymentClients();
// Lets them go, with the callbacks of payments still under way, before the
// process ends.
void removeDesktopPaymentClients();

}  // namespace desktop
