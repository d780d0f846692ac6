#pragma once
// The WeChat Pay plug-in: action "pay" (order number, access token). Fetches the
// prepaid order from the shop server, has WXPayRequest sign and hand it to
// WeChat, and answers the last pay call when "WXpayReturnCode" arrives.
#include "platform/foundation/NotificationCenter.h"
#include "platform/shell/Plugin.h"
#include "platform/shell/PluginResult.h"
#include "platform/ui/AlertView.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

class QmWechatPay : public Plugin, public ui::AlertViewDelegate {
public:
    QmWechatPay();

    void onPluginStart() override;
    void pay(const PluginCommand& command);
    void returncode(const platform::Notification& notification);
    void alert(const std::string& text);
    void fail(const std::optional<std::string>& text);

private:
    std::optional<nlohmann::json> fetchPrepaidOrder(const std::string& orderNumber, const std::string& accessToken);
    void sendToLastPayCommand(CommandStatus status, const std::optional<std::string>& text);

    std::optional<PluginCommand> lastPayCommand_;
};
