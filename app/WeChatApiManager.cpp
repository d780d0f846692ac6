/*
 * Creates the single manager lazily and turns WeChat client callbacks into app events. Pay
 * responses become a notification carrying the error code as text, and the three known request
 * kinds go to the delegate while it still lives.
 */
#include "app/WeChatApiManager.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"

#include <mutex>
#include <string>

std::shared_ptr<WeChatApiManager> WeChatApiManager::sharedManager() {
    static std::once_flag once;
    static std::shared_ptr<WeChatApiManager> instance;
    // call_once makes the first creation safe under concurrent calls. reset(new) is used because
    // make_shared cannot reach the private constructor.
    std::call_once(once, [] { instance.reset(new WeChatApiManager()); });
    return instance;
}

void WeChatApiManager::onWeChatResponse(const WeChatResponse& response) {
    platform::log("----------微信回调啊啊----------");
    platform::log("resp是 ：" + response.description());
    platform::log("resp.errCode是:  " + std::to_string(response.errCode));
    // Responses other than pay responses are only logged.
    if (!response.isPayResponse()) return;
    const auto code = std::to_string(response.errCode);
    platform::log("支付返回结果returnCode是:  " + code);
    // Example: errCode -2 posts {"code": "-2"} with this manager as sender.
    platform::NotificationCenter::defaultCenter().post("WXpayReturnCode", this, nlohmann::json{{"code", code}});
}

void WeChatApiManager::onWeChatRequest(const WeChatRequest& request) {
    using Operation = void (WeChatApiManagerDelegate::*)(const WeChatRequest&);
    Operation operation = nullptr;
    switch (request.kind) {
        case WeChatRequestKind::GetMessage: operation = &WeChatApiManagerDelegate::managerDidRecvGetMessageReq; break;
        case WeChatRequestKind::ShowMessage: operation = &WeChatApiManagerDelegate::managerDidRecvShowMessageReq; break;
        case WeChatRequestKind::LaunchFromWeChat:
            operation = &WeChatApiManagerDelegate::managerDidRecvLaunchFromWeChatReq;
            break;
        // Other kinds return before the delegate is locked, so the member pointer is always set
        // when it is called.
        case WeChatRequestKind::Other: return;
    }
    // The delegate is locked only for this call; if it has expired, the request is dropped.
    const auto delegate = delegate_.lock();
    if (!delegate) return;
    ((*delegate).*operation)(request);
}
