#pragma once
// The Alipay plug-in: action "pay" (order number). Fetches the order text and its
// signature from the shop server and hands the signed order to the Alipay client.
// A result answers the pay call it belongs to, once; failures before the
// hand-off answer nothing.
#include "platform/foundation/NotificationCenter.h"
#include "platform/shell/Plugin.h"
#include "platform/ui/AlertView.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

class QmAlipay : public Plugin, public ui::AlertViewDelegate {
public:
    // One pay call: its command, and how far it has come.
    struct PayCall {
        PluginCommand command;
        bool handedOff = false;
        bool answered = false;
    };

    QmAlipay();

    void onPluginStart() override;
    // A result from the standby road: answers the kept pay call only when it has
    // been handed to the Alipay client and has had no answer yet.
    void receive(const platform::Notification& notification);
    void pay(const PluginCommand& command);
    void callback(const nlohmann::json& resultDic);
    void alert(const std::string& text);

private:
    std::optional<std::string> fetchOrder(const std::string& orderNumber);
    void answer(const std::shared_ptr<PayCall>& payCall, const nlohmann::json& resultDic);

    std::shared_ptr<PayCall> command_;
};
