#pragma once
// A URL value. Empty text, or text holding a character that a URL cannot hold
// (a space, a line break, another control character, a character outside ASCII,
// or one of " < > \ ^ ` { | }) makes no URL, as on the platform the system came
// from; the text is otherwise kept as given (a malformed "%" escape included).
// Its parts are read with GLib's URI parser (GUri); they keep their escapes,
// with escaped unreserved characters decoded and hex digits in upper case.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Url {
public:
    static std::optional<Url> fromString(std::string_view text);
    // For addresses a browser engine reports: it leaves some of the characters
    // above in place (a "|" in a query, say), so they are escaped first.
    static std::optional<Url> fromBrowserString(std::string_view text);
    static Url fileUrl(std::string_view absolutePath);

    const std::string& absoluteString() const { return text_; }
    // In lower case; empty for text that does not begin with a scheme.
    std::string scheme() const;
    bool isFileUrl() const;
    // The path of a file URL, percent-decoded; empty for other URLs.
    std::string filePath() const;

    // The parts after the scheme. An address whose parts cannot be told apart
    // (a port that is no number up to 65535, a broken IPv6 literal) has no
    // user information, host or port, an empty path and no query.
    std::optional<std::string> userInfo() const;
    // As written (no letter case changed); absent without "//".
    std::optional<std::string> host() const;
    // -1 when none is written.
    int port() const;
    std::string path() const;
    std::optional<std::string> query() const;
    // "scheme://host[:port]" in lower case, without the scheme's default port
    // (80 for http and ws, 443 for https and wss) and without user
    // information; an IPv6 host in brackets. Absent for an address without a
    // host (file:, about:, data: ...), with an IPv6 zone, or whose parts cannot
    // be told apart.
    std::optional<std::string> origin() const;

    bool operator==(const Url&) const = default;

private:
    explicit Url(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

// RFC 3986 percent-encoding of UTF-8 bytes: unreserved characters stay.
std::string percentEncodeQueryValue(std::string_view text);
std::string percentEncodePathSegment(std::string_view text);

}  // namespace platform
