// AppDelegate's URL entry points: returns from WeChat and Alipay go to their
// client libraries; no URL is passed on to the shell's plug-ins.
#include "app/AppDelegate.h"

#include "app/WeChatApiManager.h"
#include "platform/alipay/AlipayClient.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/wechat/WeChatClient.h"
#include "util/MainInfoPlist.h"
#include "util/UrlUtil.h"

bool AppDelegate::applicationHandleOpenURL(ui::Application& /*application*/, const platform::Url& url) {
    return handleReturnApp(url);
}

bool AppDelegate::applicationOpenURLSourceApplicationAnnotation(ui::Application& /*application*/,
                                                                const platform::Url& url,
                                                                const std::string& /*sourceApplication*/,
                                                                const nlohmann::json& /*annotation*/) {
    return handleReturnApp(url);
}

bool AppDelegate::applicationOpenURLOptions(ui::Application& /*application*/, const platform::Url& url,
                                            const nlohmann::json& /*options*/) {
    return handleReturnApp(url);
}

namespace {

bool sameScheme(const std::optional<std::string>& configured, const std::optional<std::string>& source) {
    return configured && source && *configured == *source;
}

}  // namespace

bool AppDelegate::handleReturnApp(const platform::Url& url) {
    const auto decoded = UrlUtil::decode(url.absoluteString());
    const auto sourceScheme = UrlUtil::source(decoded);
    platform::log("_____________返回APP：" + platform::orNullMark(decoded) + "_______________");
    const auto wechatScheme = MainInfoPlist::urlSchemeByURLName("Wechat");
    const auto alipayScheme = MainInfoPlist::urlSchemeByURLName("Alipay");
    if (sameScheme(wechatScheme, sourceScheme)) {
        return WeChatClient::shared()->handleClientURL(url, *WeChatApiManager::sharedManager());
    }
    if (sameScheme(alipayScheme, sourceScheme)) {
        AlipayClient::shared()->handlePaymentURL(url, alipayReturnHandler());
    }
    platform::log("_____________未处理：" + platform::orNullMark(decoded) + "_______________");
    return false;
}

std::function<void(const nlohmann::json& resultDictionary)> AppDelegate::alipayReturnHandler() {
    // The callback keeps its delegate alive for as long as the Alipay client keeps
    // it (a delegate that no shared pointer owns is only pointed to).
    auto self = std::static_pointer_cast<AppDelegate>(weak_from_this().lock());
    return [self, unowned = this](const nlohmann::json& resultDictionary) {
        const void* sender = self ? self.get() : unowned;
        platform::NotificationCenter::defaultCenter().post("AlipayReturnCode", sender, resultDictionary);
    };
}
