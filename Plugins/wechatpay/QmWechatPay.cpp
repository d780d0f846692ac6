/*
 * Implements the pay action as a fixed chain of checks: WeChat present and able to pay, two
 * non-empty text arguments, a prepaid order from the shop server without errors, and a configured
 * merchant key, before WXPayRequest signs and sends the order. Every early stop goes through fail,
 * which alerts when there is text and answers the kept command with Error. A successful send
 * answers nothing at once; the outcome comes through the WXpayReturnCode notification handled by
 * returncode.
 */
#include "Plugins/wechatpay/QmWechatPay.h"

#include "Plugins/wechatpay/WXPayRequest.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Url.h"
#include "platform/shell/CommandDelegate.h"
#include "platform/wechat/WeChatClient.h"
#include "util/dravoHttp.h"

#include <memory>

namespace {

constexpr const char* kWrongArguments = "参数错误!";

// A non-empty text argument, or absent.
std::optional<std::string> textArgument(const PluginCommand& command, std::size_t index) {
    const auto* argument = command.argumentAt(index);
    // Rejects missing, non-text and empty arguments alike, so an empty order number fails like an
    // absent one.
    if (!argument || !argument->is_string() || argument->get_ref<const std::string&>().empty()) return std::nullopt;
    return argument->get<std::string>();
}

// The text under "errors", "error", "type"; absent where a level is missing or of another kind.
std::optional<std::string> failureText(const nlohmann::json& errors) {
    // For {"error": {"type": "X"}} the result is X.
    if (!errors.is_object()) return std::nullopt;
    const auto error = errors.find("error");
    if (error == errors.end() || !error->is_object()) return std::nullopt;
    const auto type = error->find("type");
    if (type == error->end() || !type->is_string()) return std::nullopt;
    return type->get<std::string>();
}

}  // namespace

QmWechatPay::QmWechatPay() { registerAction("pay", &QmWechatPay::pay); }

void QmWechatPay::onPluginStart() {
    // Registered under the Plugin address, which the base's destructor removes.
    platform::NotificationCenter::defaultCenter().addObserver(
        static_cast<Plugin*>(this), "WXpayReturnCode",
        [this](const platform::Notification& notification) { returncode(notification); });
}

void QmWechatPay::pay(const PluginCommand& command) {
    // Kept before any check, so every failure below and the later notification answer this call.
    lastPayCommand_ = command;
    const auto client = WeChatClient::shared();
    if (!client->isClientInstalled()) return fail("未安装微信!");
    if (!client->isClientApiSupported()) return fail("您的微信无法支付，请升级微信");
    if (command.arguments.size() < 2) return fail(kWrongArguments);
    const auto orderNumber = textArgument(command, 0);
    if (!orderNumber) return fail(kWrongArguments);
    const auto accessToken = textArgument(command, 1);
    if (!accessToken) return fail(kWrongArguments);

    const auto order = fetchPrepaidOrder(*orderNumber, *accessToken);
    if (!order) return fail(std::nullopt);
    // A present errors member ends the call; when its text cannot be found the page gets Error
    // with no alert.
    if (const auto errors = order->find("errors"); errors != order->end()) return fail(failureText(*errors));

    const auto merchantKey = platform::settings::secret("wechatPayMerchantKey");
    if (!merchantKey) {
        platform::log("WeChat Pay: the merchant key is not configured");
        return fail(std::nullopt);
    }
    // A null request means the order lacked one of the text fields needed for signing.
    if (!WXPayRequest::payRequestSendWithKey(*merchantKey, *order)) fail(std::nullopt);
}

std::optional<nlohmann::json> QmWechatPay::fetchPrepaidOrder(const std::string& orderNumber,
                                                             const std::string& accessToken) {
    const auto base = platform::settings::value("shopServerBaseUrl");
    if (!base) {
        platform::log("WeChat Pay: the shop server address is not configured");
        return std::nullopt;
    }
    // The base address is joined directly to the path, so it must end with a slash to form a valid
    // URL.
    const auto url = *base + "kvtws/v1/vomra/wxpay/native?out_trade_no=" +
                     platform::percentEncodeQueryValue(orderNumber) +
                     "&access_token=" + platform::percentEncodeQueryValue(accessToken) + "&source=fdrap";
    const auto body = dravoHttp::httpGet(url);
    if (!body) return std::nullopt;
    auto answer = dravoHttp::toDictByData(*body);
    // Only an object is returned; any other JSON is treated like a failed request.
    if (!answer || !answer->is_object()) return std::nullopt;
    return answer;
}

void QmWechatPay::returncode(const platform::Notification& notification) {
    std::optional<std::string> code;
    if (notification.userInfo.is_object()) {
        const auto found = notification.userInfo.find("code");
        if (found != notification.userInfo.end() && found->is_string()) code = found->get<std::string>();
    }
    // Only the text "0" counts as success; a missing or non-text code gives Error with no text.
    sendToLastPayCommand(code == "0" ? CommandStatus::OK : CommandStatus::Error, code);
}

void QmWechatPay::alert(const std::string& text) {
    // The delegate is empty when the plug-in is not held by a shared pointer of this type; the
    // alert is shown either way.
    const auto self = std::dynamic_pointer_cast<QmWechatPay>(weak_from_this().lock());
    std::weak_ptr<ui::AlertViewDelegate> delegate = self;
    std::make_shared<ui::AlertView>("提示", text, delegate, "确定")->show();
}

void QmWechatPay::fail(const std::optional<std::string>& text) {
    if (text) alert(*text);
    sendToLastPayCommand(CommandStatus::Error, text);
}

void QmWechatPay::sendToLastPayCommand(CommandStatus status, const std::optional<std::string>& text) {
    if (!commandDelegate()) return;
    // Without a kept command the result goes to an absent callback identifier: no page.
    const PluginCommand noCommand;
    commandDelegate()->sendResult(PluginResult::withText(status, text), lastPayCommand_ ? *lastPayCommand_ : noCommand);
}
