/*
 * Builds and parses pay URLs of the form "<scheme>://pay/?key=value&…" for two message types, each
 * with its own scheme constant. payUrl joins the fields in the order given, with percent-encoded
 * values. payFields accepts only that host, with no user info, no port and no path beyond "/", and
 * decodes the query with GLib, rejecting duplicate keys and decoding errors. Each parse function
 * then requires every field of its type, a decimal 32-bit time stamp where one is needed, and a
 * plain scheme wherever a field names one.
 */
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
        // A '&' goes before every field after the first. Keys are written as given; only values
        // are percent-encoded.
        if (url.back() != '?') url += '&';
        url += std::string(key) + "=" + platform::percentEncodeQueryValue(value);
    }
    return url;
}

// The query fields of "<scheme>://pay/?..." (or "pay?"); absent for another
// URL, a value that does not decode to UTF-8, or a field given twice.
std::optional<Fields> payFields(std::string_view text, std::string_view scheme) {
    const auto url = platform::Url::fromString(text);
    // A port() of -1 is taken as no port. Any port, any user info, or any other scheme or host
    // rejects the URL.
    if (!url || url->scheme() != scheme || url->host() != "pay" || url->userInfo() || url->port() != -1) {
        return std::nullopt;
    }
    const auto path = url->path();
    if (!path.empty() && path != "/") return std::nullopt;
    Fields fields;
    const auto query = url->query();
    // Without a query the field set is empty, and the parsers then reject it for missing fields.
    if (!query) return fields;
    GUriParamsIter iter;
    g_uri_params_iter_init(&iter, query->c_str(), -1, "&", G_URI_PARAMS_NONE);
    g_autoptr(GError) error = nullptr;
    for (;;) {
        g_autofree char* key = nullptr;
        g_autofree char* value = nullptr;
        if (!g_uri_params_iter_next(&iter, &key, &value, &error)) break;
        // emplace returns false for a key seen before, and a repeated key rejects the whole URL
        // rather than keeping one value.
        if (!fields.emplace(key, value).second) return std::nullopt;
    }
    // The loop ends either at the end of the query or on an error such as a bad escape; an error
    // rejects the URL.
    if (error) return std::nullopt;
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
    // The whole text must be digits that fit a uint32: "12x", "" and "4294967296" fail, and so
    // does a leading sign.
    if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return value;
}

}  // namespace

bool isPlainScheme(std::string_view scheme) {
    // A letter, then only letters and digits: "app2" passes, while "2app" and "my-app" fail. This
    // is stricter than URL schemes in general, which also allow '+', '-' and '.'.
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
    // appid must also pass isPlainScheme.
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
    // The return scheme must pass isPlainScheme; an empty order still passes.
    if (!order || !scheme || !isPlainScheme(*scheme)) return std::nullopt;
    return AlipayPayRequest{*order, *scheme};
}

}  // namespace sandboxpay
