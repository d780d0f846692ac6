/*
 * Records registration, sends and installed queries, and answers with its configured flags.
 * handleClientURL accepts only the registered identifier's scheme, then branches on the host: pay
 * and sendmessage build responses from the ret query code, and request maps the path to a request
 * kind. Any other host, or an authority with user info or a port, leaves the URL unhandled.
 */
#include "platform/wechat/HeadlessWeChatClient.h"

#include "platform/foundation/AsciiText.h"

#include <charconv>
#include <string_view>

namespace {

// The host of a return URL that names nothing else in its authority.
std::optional<std::string> returnTarget(const platform::Url& url) {
    // A URL with user info or a port yields no target, so handleClientURL answers false for it.
    if (url.userInfo() || url.port() != -1) return std::nullopt;
    return url.host();
}

// The first "ret" query value as a 32-bit code; -1 (a common failure) when it is missing or not a number.
std::int32_t returnCode(const platform::Url& url) {
    for (const auto& item : url.queryItems()) {
        // Only the first ret that has a value counts; a bare ret is skipped.
        if (item.name != "ret" || !item.value) continue;
        const std::string& digits = *item.value;
        std::int32_t code = 0;
        const auto [last, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code);
        // The whole value must parse: "12x" or an out-of-range number gives -1, "-2" gives -2.
        return error == std::errc() && last == digits.data() + digits.size() ? code : -1;
    }
    return -1;
}

WeChatRequestKind requestKind(std::string_view path) {
    if (path == "/getmessage") return WeChatRequestKind::GetMessage;
    if (path == "/showmessage") return WeChatRequestKind::ShowMessage;
    if (path == "/launch") return WeChatRequestKind::LaunchFromWeChat;
    return WeChatRequestKind::Other;
}

}  // namespace

std::string HeadlessWeChatClient::payReturnUrl(const std::string& appId, std::int32_t code) {
    return appId + "://pay/?ret=" + std::to_string(code);
}

bool HeadlessWeChatClient::registerClient(const std::optional<std::string>& appId, const std::string& description) {
    if (!appId || appId->empty()) return false;
    appId_ = appId;
    description_ = description;
    return true;
}

bool HeadlessWeChatClient::isClientInstalled() const {
    // Each query is counted, so tests can see how often it was asked.
    ++installedChecks_;
    return installed_;
}

bool HeadlessWeChatClient::isClientApiSupported() const {
    ++apiSupportedChecks_;
    return installed_ && apiSupported_;
}

bool HeadlessWeChatClient::sendToClient(const WeChatPayMessage& message) {
    // The message is recorded even when the send is refused.
    sent_.push_back(message);
    return appId_ && installed_ && sendAccepted_;
}

bool HeadlessWeChatClient::handleClientURL(const platform::Url& url, WeChatClientDelegate& delegate) {
    // The scheme must equal the lowercased identifier; e.g. identifier "WxAB" matches only scheme
    // "wxab".
    if (!appId_ || url.scheme() != platform::asciiLowerCase(*appId_)) return false;
    const auto target = returnTarget(url);
    if (target == "pay") {
        const auto code = returnCode(url);
        delegate.onWeChatResponse(WeChatPayResponse(code, "<PayResp errCode=" + std::to_string(code) + ">"));
        return true;
    }
    if (target == "sendmessage") {
        const auto code = returnCode(url);
        delegate.onWeChatResponse(WeChatResponse(code, "<SendMessageResp errCode=" + std::to_string(code) + ">"));
        return true;
    }
    if (target == "request") {
        const auto path = url.path();
        // The path keeps its leading slash: "/launch" gives LaunchFromWeChat with description
        // "<Req /launch>".
        delegate.onWeChatRequest({requestKind(path), "<Req " + path + ">"});
        return true;
    }
    return false;
}
