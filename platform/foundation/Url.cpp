#include "platform/foundation/Url.h"

#include "platform/foundation/AsciiText.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace platform {

namespace {

bool isUrlCharacter(unsigned char c) {
    static constexpr std::string_view excluded = "\"<>\\^`{|}";
    return c > 0x20 && c < 0x7F && excluded.find(static_cast<char>(c)) == std::string_view::npos;
}

bool isUnreserved(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percentEncode(std::string_view text, bool keepSlash) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (isUnreserved(c) || (keepSlash && c == '/')) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 0x0F]);
        }
    }
    return out;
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

struct Parts {
    std::optional<std::string> userInfo;
    std::optional<std::string> host;
    int port = -1;
    std::string path;
    std::optional<std::string> query;
};

std::optional<std::string> copyOf(const char* text) {
    if (!text) return std::nullopt;
    return std::string(text);
}

// Relaxed parsing keeps a malformed "%" escape as written, as fromString
// does, and ends the user information at the last "@" before the host, as
// browsers do. It also ends a host at ";", where browsers do not: such an
// address has no parts that a browser would agree with.
std::optional<Parts> partsOf(const std::string& text) {
    constexpr auto flags =
        static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_NON_DNS | G_URI_FLAGS_PARSE_RELAXED);
    std::unique_ptr<GUri, decltype(&g_uri_unref)> uri(g_uri_parse(text.c_str(), flags, nullptr), &g_uri_unref);
    if (!uri) return std::nullopt;
    Parts parts{copyOf(g_uri_get_userinfo(uri.get())), copyOf(g_uri_get_host(uri.get())), g_uri_get_port(uri.get()),
                g_uri_get_path(uri.get()), copyOf(g_uri_get_query(uri.get()))};
    if (parts.host && !parts.path.empty() && parts.path.front() != '/') return std::nullopt;
    return parts;
}

int defaultPort(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    return -1;
}

}  // namespace

std::optional<Url> Url::fromString(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return isUrlCharacter(static_cast<unsigned char>(c)); }))
        return std::nullopt;
    return Url(std::string(text));
}

std::optional<Url> Url::fromBrowserString(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string escaped;
    for (unsigned char c : text) {
        if (isUrlCharacter(c)) {
            escaped.push_back(static_cast<char>(c));
        } else {
            escaped += {'%', digits[c >> 4], digits[c & 0x0F]};
        }
    }
    return fromString(escaped);
}

Url Url::fileUrl(std::string_view absolutePath) { return Url("file://" + percentEncode(absolutePath, true)); }

std::string Url::scheme() const {
    // Not g_uri_peek_scheme: it interns every scheme it sees for the life of
    // the process, and pages can make up any number of them.
    std::unique_ptr<char, decltype(&g_free)> scheme(g_uri_parse_scheme(text_.c_str()), &g_free);
    return scheme ? asciiLowerCase(scheme.get()) : "";
}

bool Url::isFileUrl() const { return scheme() == "file"; }

std::string Url::filePath() const {
    if (!isFileUrl()) return "";
    return percentDecodeLenient(path());
}

std::optional<std::string> Url::userInfo() const {
    auto parts = partsOf(text_);
    return parts ? parts->userInfo : std::nullopt;
}

std::optional<std::string> Url::host() const {
    auto parts = partsOf(text_);
    return parts ? parts->host : std::nullopt;
}

int Url::port() const {
    auto parts = partsOf(text_);
    return parts ? parts->port : -1;
}

std::string Url::path() const {
    auto parts = partsOf(text_);
    return parts ? parts->path : std::string();
}

std::optional<std::string> Url::query() const {
    auto parts = partsOf(text_);
    return parts ? parts->query : std::nullopt;
}

std::optional<std::string> Url::origin() const {
    const auto parts = partsOf(text_);
    const std::string scheme = this->scheme();
    if (!parts || !parts->host || parts->host->empty() || scheme == "file") return std::nullopt;
    std::string host = asciiLowerCase(*parts->host);
    if (host.find(':') != std::string::npos) {
        // Browsers take no IPv6 zone in an address; GLib decodes it into the host.
        if (host.find('%') != std::string::npos) return std::nullopt;
        host = "[" + host + "]";
    }
    std::string origin = scheme + "://" + host;
    if (parts->port != -1 && parts->port != defaultPort(scheme)) origin += ":" + std::to_string(parts->port);
    return origin;
}

std::string percentEncodeQueryValue(std::string_view text) { return percentEncode(text, false); }

std::string percentEncodePathSegment(std::string_view text) { return percentEncode(text, false); }

}  // namespace platform
