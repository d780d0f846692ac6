#include "platform/desktop/SandboxPayProtocol.h"

#include "platform/foundation/Url.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace sandboxpay {
namespace {

using Fields = std::map<std::string, std::string, std::less<>>;

std::string payUrl(std::string_view scheme, const std::vector<std::pair<const char*, std::string>>& fields) {
    std::string url = std::string(scheme) + "://pay/?";
    for (const auto& [key, value] : fields) {
        if (url.back() != '?') url += '&';
        url += std::string(key) + "=" + platform::percentEncodeQueryValue(value);
    }
    return url;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::optional<std::string> percentDecode(std::string_view text) {
    std::unique_ptr<char, decltype(&g_free)> decoded(
        g_uri_unescape_segment(text.data(), text.data() + text.size(), nullptr), &g_free);
    if (!decoded) return std::nullopt;
    return std::string(decoded.get());
}

// The query fields of "<scheme>://pay/?..." (or "pay?"); absent for another
// URL, a value that does not decode, or a field given twice.
std::optional<Fields> payFields(std::string_view url, std::string_view scheme) {
    const auto separator = url.find("://");
    if (separator == std::string_view::npos || !equalsIgnoringCase(url.substr(0, separator), scheme)) {
        return std::nullopt;
    }
    auto rest = url.substr(separator + 3);
    const auto question = rest.find('?');
    const auto target = rest.substr(0, question);
    if (target != "pay" && target != "pay/") return std::nullopt;
    Fields fields;
    if (question == std::string_view::npos) return fields;
    const auto query = rest.substr(question + 1);
    for (std::size_t start = 0; start < query.size();) {
        auto end = std::min(query.find('&', start), query.size());
        const auto pair = query.substr(start, end - start);
        const auto equals = pair.find('=');
        auto value = percentDecode(equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1));
        if (!value || !fields.emplace(std::string(pair.substr(0, equals)), std::move(*value)).second) {
            return std::nullopt;
        }
        start = end + 1;
    }
    return fields;
}

std::optional<std::string> take(const Fields& fields, std::string_view key) {
    const auto found = fields.find(key);
    if (found == fields.end()) return std::nullopt;
    return found->second;
}

std::optional<std::uint32_t> timeStamp(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return value;
}

}  // namespace

bool isPlainScheme(std::string_view scheme) {
    return !scheme.empty() && std::isalpha(static_cast<unsigned char>(scheme.front())) &&
           std::all_of(scheme.begin(), scheme.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

std::string wechatPayUrl(const WeChatPayMessage& message) {
    return payUrl(kWeChatScheme, {{"appid", message.openId},
                                  {"partnerid", message.partnerId},
                                  {"prepayid", message.prepayId},
                                  {"noncestr", message.nonceStr},
                                  {"timestamp", std::to_string(message.timeStamp)},
                                  {"package", message.package},
                                  {"sign", message.sign}});
}

std::string alipayPayUrl(const AlipayPayRequest& request) {
    return payUrl(kAlipayScheme, {{"order", request.orderText}, {"scheme", request.returnScheme}});
}

std::optional<WeChatPayMessage> parseWeChatPayUrl(std::string_view url) {
    const auto fields = payFields(url, kWeChatScheme);
    if (!fields) return std::nullopt;
    auto appId = take(*fields, "appid");
    auto partnerId = take(*fields, "partnerid");
    auto prepayId = take(*fields, "prepayid");
    auto nonceStr = take(*fields, "noncestr");
    auto stamp = timeStamp(take(*fields, "timestamp"));
    auto package = take(*fields, "package");
    auto sign = take(*fields, "sign");
    if (!appId || !isPlainScheme(*appId) || !partnerId || !prepayId || !nonceStr || !stamp || !package || !sign) {
        return std::nullopt;
    }
    return WeChatPayMessage{*appId, *partnerId, *prepayId, *nonceStr, *stamp, *package, *sign};
}

std::optional<AlipayPayRequest> parseAlipayPayUrl(std::string_view url) {
    const auto fields = payFields(url, kAlipayScheme);
    if (!fields) return std::nullopt;
    auto order = take(*fields, "order");
    auto scheme = take(*fields, "scheme");
    if (!order || !scheme || !isPlainScheme(*scheme)) return std::nullopt;
    return AlipayPayRequest{*order, *scheme};
}

}  // namespace sandboxpay
