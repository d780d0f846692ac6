#pragma once
// What the system needs of the WeChat client library: registration, the
// installed tests, handing over a pay request and turning a return URL into a
// response or request for a delegate. One replaceable instance per process;
// without an installed one, a headless client (WeChat not installed) answers.
#include "platform/foundation/ProcessWideClient.h"
#include "platform/foundation/Url.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The client-side pay request handed to the WeChat application.
struct WeChatPayMessage {
    std::string openId;
    std::string partnerId;
    std::string prepayId;
    std::string nonceStr;
    std::uint32_t timeStamp = 0;
    std::string package;
    std::string sign;
};

// A response from WeChat. Pay responses are WeChatPayResponse or derive from it.
class WeChatResponse {
public:
    WeChatResponse(std::int32_t code, std::string description)
        : errCode(code), description_(std::move(description)) {}
    virtual ~WeChatResponse() = default;

    // The text "%@" prints for the response.
    const std::string& description() const { return description_; }
    bool isPayResponse() const;

    std::int32_t errCode;

private:
    std::string description_;
};

class WeChatPayResponse : public WeChatResponse {
public:
    using WeChatResponse::WeChatResponse;
};

inline bool WeChatResponse::isPayResponse() const {
    return dynamic_cast<const WeChatPayResponse*>(this) != nullptr;
}

enum class WeChatRequestKind { GetMessage, ShowMessage, LaunchFromWeChat, Other };

// A request that WeChat sends to this application.
struct WeChatRequest {
    WeChatRequestKind kind = WeChatRequestKind::Other;
    std::string description;
};

class WeChatClientDelegate {
public:
    virtual ~WeChatClientDelegate() = default;
    virtual void onWeChatRequest(const WeChatRequest& request) = 0;
    virtual void onWeChatResponse(const WeChatResponse& response) = 0;
};

// shared() and install(): the process-wide client, a headless one until another
// is installed.
class WeChatClient : public platform::ProcessWideClient<WeChatClient> {
public:
    virtual ~WeChatClient() = default;

    static std::shared_ptr<WeChatClient> makeDefaultClient();

    // False for an absent or empty application identifier.
    virtual bool registerClient(const std::optional<std::string>& appId, const std::string& description) = 0;
    virtual bool isClientInstalled() const = 0;
    virtual bool isClientApiSupported() const = 0;
    // Hands the pay request to the WeChat application; false when it could not.
    virtual bool sendToClient(const WeChatPayMessage& message) = 0;
    // Whether the URL was WeChat's return for the registered identifier. The
    // delegate is called before this returns, on the calling thread.
    virtual bool handleClientURL(const platform::Url& url, WeChatClientDelegate& delegate) = 0;
};
