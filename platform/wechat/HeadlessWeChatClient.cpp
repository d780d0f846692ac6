#include "platform/wechat/HeadlessWeChatClient.h"

#include <charconv>
#include <string_view>

namespace {

struct ReturnUrl {
    std::string_view scheme;
    std::string_view host;
    std::string_view path;
    std::string_view query;
};

std::optional<ReturnUrl> splitReturnUrl(std::string_view text) {
    const auto separator = text.find("://");
    if (separator == std::string_view::npos) return std::nullopt;
    ReturnUrl parts{text.substr(0, separator), {}, {}, {}};
    auto rest = text.substr(separator + 3);
    if (const auto question = rest.find('?'); question != std::string_view::npos) {
        parts.query = rest.substr(question + 1);
        rest = rest.substr(0, question);
    }
    const auto slash = rest.find('/');
    parts.host = rest.substr(0, slash);
    if (slash != std::string_view::npos) parts.path = rest.substr(slash);
    return parts;
}

// The "ret" query value as a 32-bit code; -1 (a common failure) when it is missing or not a number.
std::int32_t returnCode(std::string_view query) {
    for (std::size_t start = 0; start <= query.size();) {
        auto end = query.find('&', start);
        if (end == std::string_view::npos) end = query.size();
        const auto pair = query.substr(start, end - start);
        if (pair.starts_with("ret=")) {
            const auto digits = pair.substr(4);
            std::int32_t code = 0;
            const auto [last, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code);
            if (error == std::errc() && last == digits.data() + digits.size()) return code;
            return -1;
        }
        start = end + 1;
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
    ++installedChecks_;
    return installed_;
}

bool HeadlessWeChatClient::isClientApiSupported() const {
    ++apiSupportedChecks_;
    return installed_ && apiSupported_;
}

bool HeadlessWeChatClient::sendToClient(const WeChatPayMessage& message) {
    sent_.push_back(message);
    return appId_ && installed_ && sendAccepted_;
}

bool HeadlessWeChatClient::handleClientURL(const platform::Url& url, WeChatClientDelegate& delegate) {
    const auto parts = splitReturnUrl(url.absoluteString());
    if (!appId_ || !parts || parts->scheme != *appId_) return false;
    if (parts->host == "pay") {
        const auto code = returnCode(parts->query);
        delegate.onWeChatResponse(WeChatPayResponse(code, "<PayResp errCode=" + std::to_string(code) + ">"));
        return true;
    }
    if (parts->host == "sendmessage") {
        const auto code = returnCode(parts->query);
        delegate.onWeChatResponse(WeChatResponse(code, "<SendMessageResp errCode=" + std::to_string(code) + ">"));
        return true;
    }
    if (parts->host == "request") {
        delegate.onWeChatRequest({requestKind(parts->path), "<Req " + std::string(parts->path) + ">"});
        return true;
    }
    return false;
}
