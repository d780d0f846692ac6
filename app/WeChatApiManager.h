#pragma once
// The one receiver of what the WeChat client makes of a return URL: a pay
// response becomes the "WXpayReturnCode" notification for the WeChat Pay plug-in.
#include "platform/wechat/WeChatClient.h"

#include <memory>

// Each operation is optional: the defaults do nothing.
class WeChatApiManagerDelegate {
public:
    virtual ~WeChatApiManagerDelegate() = default;
    virtual void managerDidRecvGetMessageReq(const WeChatRequest& /*request*/) {}
    virtual void managerDidRecvShowMessageReq(const WeChatRequest& /*request*/) {}
    virtual void managerDidRecvLaunchFromWeChatReq(const WeChatRequest& /*request*/) {}
};

class WeChatApiManager : public WeChatClientDelegate {
public:
    static std::shared_ptr<WeChatApiManager> sharedManager();

    // Held without ownership; an expired delegate counts as absent.
    std::weak_ptr<WeChatApiManagerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<WeChatApiManagerDelegate> delegate) { delegate_ = std::move(delegate); }

    void onWeChatResponse(const WeChatResponse& response) override;
    void onWeChatRequest(const WeChatRequest& request) override;

private:
    WeChatApiManager() = default;

    std::weak_ptr<WeChatApiManagerDelegate> delegate_;
};
