#pragma once
// A WeChat client without the WeChat application: the default of the process,
// the stand-in of the desktop host and the double of tests. It keeps what it
// was given, and understands return URLs of the registered identifier:
//   <appId>://pay/?ret=<code>             a pay response with that error code
//   <appId>://sendmessage/?ret=<code>     a response of another kind
//   <appId>://request/<kind>              a request: getmessage, showmessage, launch, other
#include "platform/wechat/WeChatClient.h"

#include <optional>
#include <string>
#include <vector>

class HeadlessWeChatClient : public WeChatClient {
public:
    // The return URL the WeChat application opens for a pay response with `code`.
    static std::string payReturnUrl(const std::string& appId, std::int32_t code);

    void setInstalled(bool installed) { installed_ = installed; }
    void setApiSupported(bool supported) { apiSupported_ = supported; }
    // What sendToClient answers while the client is registered and installed.
    void setSendAccepted(bool accepted) { sendAccepted_ = accepted; }

    const std::optional<std::string>& registeredAppId() const { return appId_; }
    const std::string& registeredDescription() const { return description_; }
    const std::vector<WeChatPayMessage>& sentMessages() const { return sent_; }
    int installedChecks() const { return installedChecks_; }
    int apiSupportedChecks() const { return apiSupportedChecks_; }

    bool registerClient(const std::optional<std::string>& appId, const std::string& description) override;
    bool isClientInstalled() const override;
    bool isClientApiSupported() const override;
    bool sendToClient(const WeChatPayMessage& message) override;
    bool handleClientURL(const platform::Url& url, WeChatClientDelegate& delegate) override;

private:
    bool installed_ = false;
    bool apiSupported_ = true;
    bool sendAccepted_ = true;
    std::optional<std::string> appId_;
    std::string description_;
    std::vector<WeChatPayMessage> sent_;
    mutable int installedChecks_ = 0;
    mutable int apiSupportedChecks_ = 0;
};
