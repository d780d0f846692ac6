/*
 * Implements the "pay" action. It reads the order number, fetches the order text and its signature
 * from the shop server, appends them in the signed form and passes the result to the Alipay
 * client. The result comes back on one of two paths. One is the closure given to the client. The
 * other is the "AlipayReturnCode" notification, which goes through receive and callback. Each path
 * ends in answer. A PayCall's answered flag makes sure whichever path arrives first is the only
 * one that reaches the page.
 */
#include "Plugins/alipay/QmAlipay.h"

#include "platform/alipay/AlipayClient.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Url.h"
#include "platform/shell/CommandDelegate.h"
#include "util/dravoHttp.h"

namespace {

constexpr const char* kReturnScheme = "FendaroAlipay";

// The order number as one path segment. Percent-encoding leaves "." and ".."
// as they are, and an HTTP client would fold them into the path around them.
std::string orderPathSegment(const std::string& orderNumber) {
    if (orderNumber == ".") return "%2E";
    if (orderNumber == "..") return "%2E%2E";
    return platform::percentEncodePathSegment(orderNumber);
}

// Only a text first argument counts. A number or a missing argument gives none, so pay stops
// without answering.
std::optional<std::string> orderNumberArgument(const PluginCommand& command) {
    const auto* argument = command.argumentAt(0);
    if (!argument || !argument->is_string()) return std::nullopt;
    return argument->get<std::string>();
}

std::optional<std::string> textAt(const nlohmann::json& dict, const char* key) {
    if (!dict.is_object()) return std::nullopt;
    const auto found = dict.find(key);
    if (found == dict.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// Both keys must be texts. resultStatus must be exactly "9000", and result must contain
// success="true" somewhere. For example, status "6001" gives an Error result whatever result
// holds.
bool isSuccess(const nlohmann::json& resultDic) {
    const auto result = textAt(resultDic, "result");
    const auto resultStatus = textAt(resultDic, "resultStatus");
    return resultStatus == "9000" && result && result->find("success=\"true\"") != std::string::npos;
}

// The order text and its signature: the first two elements of the answer, both texts.
std::optional<std::string> signedOrderText(const nlohmann::json& answer) {
    if (!answer.is_array() || answer.size() < 2 || !answer[0].is_string() || !answer[1].is_string()) {
        return std::nullopt;
    }
    // ["a=1", "XYZ"] becomes a=1&sign="XYZ"&sign_type="RSA". The signature is inserted as it came,
    // with nothing escaped.
    return answer[0].get<std::string>() + "&sign=\"" + answer[1].get<std::string>() + "\"&sign_type=\"RSA\"";
}

}  // namespace

QmAlipay::QmAlipay() { registerAction("pay", &QmAlipay::pay); }

void QmAlipay::onPluginStart() {
    // Registered under the Plugin address, which the base's destructor removes.
    platform::NotificationCenter::defaultCenter().addObserver(
        static_cast<Plugin*>(this), "AlipayReturnCode",
        [this](const platform::Notification& notification) { receive(notification); });
}

void QmAlipay::receive(const platform::Notification& notification) { callback(notification.userInfo); }

void QmAlipay::pay(const PluginCommand& command) {
    // Replaced before any check, so a newer call that fails early still displaces an older pending
    // one. The older call can then be answered only through its own client closure, not through
    // the notification.
    command_ = std::make_shared<PayCall>(PayCall{command});
    const auto orderNumber = orderNumberArgument(command);
    platform::log("支付宝订单号:" + platform::orNullMark(orderNumber));
    if (!orderNumber || orderNumber->empty()) return;

    const auto body = fetchOrder(*orderNumber);
    if (!body) return;
    const auto answer = dravoHttp::toDictByData(*body);
    platform::log("resultDict是--" + (answer ? answer->dump() : std::string(platform::kNullMark)));
    if (!answer) return;
    const auto orderText = signedOrderText(*answer);
    if (!orderText) return;

    // Set before payWithOrder, so a result that arrives during that call is already answerable.
    command_->handedOff = true;
    // The closure holds the plug-in and this call's PayCall, keeping both alive until the client
    // answers.
    auto self = std::static_pointer_cast<QmAlipay>(shared_from_this());
    auto alipayPayCallback = [self, payCall = command_](const nlohmann::json& resultDic) {
        self->answer(payCall, resultDic);
    };
    AlipayClient::shared()->payWithOrder(*orderText, kReturnScheme, std::move(alipayPayCallback));
}

std::optional<std::string> QmAlipay::fetchOrder(const std::string& orderNumber) {
    const auto base = platform::settings::value("shopServerBaseUrl");
    if (!base) {
        platform::log("Alipay: the shop server address is not configured");
        return std::nullopt;
    }
    // No slash is added after the configured base, so the base must end in one.
    const auto url = *base + "kvtws/v1/vomra/alipay/" + orderPathSegment(orderNumber) + "/aliPay";
    return dravoHttp::httpGet(url);
}

void QmAlipay::callback(const nlohmann::json& resultDic) {
    const bool answerable = command_ && command_->handedOff && !command_->answered;
    answer(answerable ? command_ : nullptr, resultDic);
}

void QmAlipay::answer(const std::shared_ptr<PayCall>& payCall, const nlohmann::json& resultDic) {
    platform::log("回调结果resultDic是---" + resultDic.dump());
    // With no command delegate it returns before setting answered, so a later result for the same
    // call can still answer it.
    if (!payCall || payCall->answered || !commandDelegate()) return;
    payCall->answered = true;
    const auto status = isSuccess(resultDic) ? CommandStatus::OK : CommandStatus::Error;
    commandDelegate()->sendResult(PluginResult::withText(status, std::nullopt), payCall->command);
}

void QmAlipay::alert(const std::string& text) {
    // When the plug-in is not owned by a shared pointer, this yields null and the alert has no
    // delegate.
    const auto self = std::dynamic_pointer_cast<QmAlipay>(weak_from_this().lock());
    std::weak_ptr<ui::AlertViewDelegate> delegate = self;
    std::make_shared<ui::AlertView>("提示", text, delegate, "确定")->show();
}
