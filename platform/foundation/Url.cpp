#include "platform/foundation/Url.h"

#include "platform/foundation/AsciiText.h"

#include <glib.h>

#include <algorithm>

namespace platform {

namespace {

// What RFC 3986 allows in a URL besides the unreserved characters, which GLib
// never escapes.
constexpr const char* kUrlPunctuation = "!#$%&'()*+,/:;=?@[]";

bool isUrlCharacter(unsigned char c) {
    static constexpr std::string_view excluded = "\"<>\\^`{|}";
    return c > 0x20 && c < 0x7F && excluded.find(static_cast<char>(c)) == std::string_view::npos;
}

std::string percentEncode(std::string_view text, const char* allowed) {
    g_autofree char* escaped =
        g_uri_escape_bytes(reinterpret_cast<const guint8*>(text.data()), text.size(), allowed);
    return escaped;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decoding for file paths: a malformed escape stays as written.
std::string percentDecodeLenient(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        int high = i + 2 < text.size() && text[i] == '%' ? hexValue(text[i + 1]) : -1;
        int low = high >= 0 ? hexValue(text[i + 2]) : -1;
        if (low >= 0) {
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::optional<std::string> percentDecoded(std::string_view text) {
    g_autofree char* decoded = g_uri_unescape_segment(text.data(), text.data() + text.size(), nullptr);
    if (!decoded) return std::nullopt;
    return std::string(decoded);
}

std::optional<std::string> copyOf(const char* text) {
    if (!text) return std::nullopt;
    return std::string(text);
}

int defaultPort(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    return -1;
}

}  // namespace

// Relaxed parsing keeps a malformed "%" escape as written, as fromString
// does, and ends the user information at the last "@" before the host, as
// browsers do. It also ends a host at ";", where browsers do not: such an
// address has no parts that a browser would agree with.
Url::Url(std::string text) : text_(std::move(text)) {
    // Not g_uri_peek_scheme: it interns every scheme it sees for the life of
    // the process, and pages can make up any number of them.
    g_autofree char* scheme = g_uri_parse_scheme(text_.c_str());
    if (scheme) scheme_ = asciiLowerCase(scheme);
    constexpr auto flags =
        static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_NON_DNS | G_URI_FLAGS_PARSE_RELAXED);
    g_autoptr(GUri) uri = g_uri_parse(text_.c_str(), flags, nullptr);
    if (!uri) return;
    Parts parts{copyOf(g_uri_get_userinfo(uri)), copyOf(g_uri_get_host(uri)), g_uri_get_port(uri),
                g_uri_get_path(uri),           copyOf(g_uri_get_query(uri)), copyOf(g_uri_get_fragment(uri)),
                true};
    if (parts.host && !parts.path.empty() && parts.path.front() != '/') return;
    parts_ = std::move(parts);
}

std::optional<Url> Url::fromString(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return isUrlCharacter(static_cast<unsigned char>(c)); }))
        return std::nullopt;
    return Url(std::string(text));
}

std::optional<Url> Url::fromBrowserString(std::string_view text) {
    return fromString(percentEncode(text, kUrlPunctuation));
}

Url Url::fileUrl(std::string_view absolutePath) { return Url("file://" + percentEncode(absolutePath, "/")); }

bool Url::hasAuthority() const {
    return !scheme_.empty() && std::string_view(text_).substr(scheme_.size() + 1).starts_with("//");
}

std::string Url::filePath() const {
    if (!isFileUrl()) return "";
    return percentDecodeLenient(path());
}

std::vector<UrlQueryItem> Url::queryItems() const {
    std::vector<UrlQueryItem> items;
    if (!query()) return items;
    const std::string_view query = *this->query();
    for (std::size_t start = 0; start < query.size();) {
        const std::size_t end = std::min(query.find('&', start), query.size());
        const std::string_view item = query.substr(start, end - start);
        start = end + 1;
        if (item.empty()) continue;
        const std::size_t equals = item.find('=');
        auto name = percentDecoded(item.substr(0, equals));
        auto value = equals == std::string_view::npos ? std::nullopt : percentDecoded(item.substr(equals + 1));
        if (name && (value || equals == std::string_view::npos)) items.push_back({std::move(*name), std::move(value)});
    }
    return items;
}

std::optional<std::string> Url::origin() const {
    if (!parts_.host || parts_.host->empty() || isFileUrl()) return std::nullopt;
    std::string host = asciiLowerCase(*parts_.host);
    if (host.find(':') != std::string::npos) {
        // Browsers take no IPv6 zone in an address; GLib decodes it into the host.
        if (host.find('%') != std::string::npos) return std::nullopt;
        host = "[" + host + "]";
    }
    std::string origin = scheme_ + "://" + host;
    if (parts_.port != -1 && parts_.port != defaultPort(scheme_)) origin += ":" + std::to_string(parts_.port);
    return origin;
}

std::optional<std::string> Url::loggableString() const {
    if (!parts_.readable) return std::nullopt;
    // GLib joins no host-less path that begins with "//" (it would read back
    // as a host): "a:/..//x" has one once its dot segments are gone. Browsers
    // write such a path after "/.".
    if (!parts_.host && parts_.path.starts_with("//")) return scheme_ + ":/." + parts_.path;
    g_autofree char* shown =
        g_uri_join(G_URI_FLAGS_ENCODED, scheme_.c_str(), nullptr, parts_.host ? parts_.host->c_str() : nullptr,
                   parts_.port, parts_.path.c_str(), nullptr, nullptr);
    if (!shown) return std::nullopt;
    return std::string(shown);
}

std::string Url::withoutFragment() const { return text_.substr(0, text_.find('#')); }

std::pair<std::string_view, std::string_view> splitAtQueryOrFragment(std::string_view reference) {
    const std::size_t cut = std::min(reference.find_first_of("?#"), reference.size());
    return {reference.substr(0, cut), reference.substr(cut)};
}

std::string percentEncodeQueryValue(std::string_view text) { return percentEncode(text, nullptr); }

std::string percentEncodePathSegment(std::string_view text) { return percentEncode(text, nullptr); }

}  // namespace platform
