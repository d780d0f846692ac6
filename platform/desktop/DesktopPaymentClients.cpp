/*
 * Adapts the headless WeChat and Alipay clients to the desktop. Registration and return URLs are
 * forwarded to the headless objects, while sending a payment checks for a scheme handler through
 * the UriLauncher and opens a sandbox pay URL. The install and remove functions set or clear the
 * process-wide clients, both sharing one system launcher.
 */
#include "platform/desktop/DesktopPaymentClients.h"

#include "platform/desktop/SandboxPayProtocol.h"
#include "platform/foundation/Log.h"

namespace desktop {

DesktopWeChatClient::DesktopWeChatClient(std::shared_ptr<UriLauncher> launcher) : launcher_(std::move(launcher)) {}

bool DesktopWeChatClient::registerClient(const std::optional<std::string>& appId, const std::string& description) {
    return returns_.registerClient(appId, description);
}

// Installed means some application handles the sandbox WeChat scheme; API support is judged the
// same way.
bool DesktopWeChatClient::isClientInstalled() const { return launcher_->hasHandlerForScheme(sandboxpay::kWeChatScheme); }

bool DesktopWeChatClient::isClientApiSupported() const { return isClientInstalled(); }

bool DesktopWeChatClient::sendToClient(const WeChatPayMessage& message) {
    // Both checks come before opening, so an unregistered client starts nothing.
    if (!returns_.registeredAppId() || !isClientInstalled()) return false;
    return launcher_->open(sandboxpay::wechatPayUrl(message));
}

bool DesktopWeChatClient::handleClientURL(const platform::Url& url, WeChatClientDelegate& delegate) {
    return returns_.handleClientURL(url, delegate);
}

DesktopAlipayClient::DesktopAlipayClient(std::shared_ptr<UriLauncher> launcher) : launcher_(std::move(launcher)) {}

void DesktopAlipayClient::payWithOrder(const std::string& orderText, const std::string& scheme,
                                       ResultCallback callback) {
    // The headless client keeps the callback, and refuses an order that is
    // already under way by answering before it returns: then nothing starts.
    struct CallState {
        bool inCall = true;
        bool answeredInCall = false;
    };
    // Shared with the callback, which the headless client may keep past this call; inCall tells an
    // answer given inside payWithOrder, a refused order, from one that comes later.
    auto state = std::make_shared<CallState>();
    payments_.payWithOrder(orderText, scheme, [callback = std::move(callback), state](const nlohmann::json& result) {
        if (state->inCall) state->answeredInCall = true;
        if (callback) callback(result);
    });
    state->inCall = false;
    // The order was refused and its callback has already run, so no application is started.
    if (state->answeredInCall) return;
    if (!launcher_->hasHandlerForScheme(sandboxpay::kAlipayScheme)) {
        platform::log(std::string("Alipay: no application handles ") + sandboxpay::kAlipayScheme);
        // finishPayment answers the kept callback with this failure result.
        payments_.finishPayment({{"resultStatus", "4000"}, {"result", ""}, {"memo", "Alipay is not installed"}});
        return;
    }
    if (!launcher_->open(sandboxpay::alipayPayUrl({orderText, scheme}))) {
        payments_.finishPayment({{"resultStatus", "4000"}, {"result", ""}, {"memo", "Alipay could not be started"}});
    }
}

void DesktopAlipayClient::handlePaymentURL(const platform::Url& url, ResultCallback standbyCallback) {
    payments_.handlePaymentURL(url, std::move(standbyCallback));
}

void installDesktopPaymentClients() {
    auto launcher = UriLauncher::system();
    WeChatClient::install(std::make_shared<DesktopWeChatClient>(launcher));
    AlipayClient::install(std::make_shared<DesktopAlipayClient>(launcher));
}

void removeDesktopPaymentClients() {
    WeChatClient::install(nullptr);
    AlipayClient::install(nullptr);
}

}  // namespace desktop
