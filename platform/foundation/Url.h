#pragma once
// A URL value. Empty text, or text holding a character that a URL cannot hold
// (a space, a line break, another control character, a character outside ASCII,
// or one of " < > \ ^ ` { | }) makes no URL, as on the platform the system came
// from; the text is otherwise kept as given (a malformed "%" escape included).
// Its parts are read once, with GLib's URI parser (GUri); they keep their
// escapes, with escaped unreserved characters decoded and hex digits in upper
// case.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

struct UrlQueryItem {
    std::string name;
    // Absent when the item has no "=".
    std::optional<std::string> value;

    bool operator==(const UrlQueryItem&) const = default;
};

class Url {
public:
    static std::optional<Url> fromString(std::string_view text);
    // For addresses a browser engine reports: it leaves some of the characters
    // above in place (a "|" in a query, say), so they are escaped first.
    static std::optional<Url> fromBrowserString(std::string_view text);
    static Url fileUrl(std::string_view absolutePath);

    const std::string& absoluteString() const { return text_; }
    // In lower case; empty for text that does not begin with a scheme.
    const std::string& scheme() const { return scheme_; }
    bool isFileUrl() const { return scheme_ == "file"; }
    // Whether "//" follows the scheme ("http://x/", "file:///a"), even when
    // what follows cannot be read.
    bool hasAuthority() const;
    // The path of a file URL, percent-decoded; empty for other URLs.
    std::string filePath() const;

    // The parts after the scheme. An address whose parts cannot be told apart
    // (a port that is no number up to 65535, a broken IPv6 literal) has no
    // user information, host or port, an empty path and no query.
    const std::optional<std::string>& userInfo() const { return parts_.userInfo; }
    // As written (no letter case changed); absent without "//".
    const std::optional<std::string>& host() const { return parts_.host; }
    // -1 when none is written.
    int port() const { return parts_.port; }
    const std::string& path() const { return parts_.path; }
    const std::optional<std::string>& query() const { return parts_.query; }
    const std::optional<std::string>& fragment() const { return parts_.fragment; }
    // The query split at "&", in order, each name and value percent-decoded
    // ("+" stays); an empty item, and one that does not decode (a malformed
    // escape, or one that makes NUL), is left out.
    std::vector<UrlQueryItem> queryItems() const;
    // "scheme://host[:port]" in lower case, without the scheme's default port
    // (80 for http and ws, 443 for https and wss) and without user
    // information; an IPv6 host in brackets. Absent for an address without a
    // host (file:, about:, data: ...), with an IPv6 zone, or whose parts cannot
    // be told apart.
    std::optional<std::string> origin() const;
    // The address for a log line: without user information, query and
    // fragment, which may carry passwords and tokens. Absent when its parts
    // cannot be told apart.
    std::optional<std::string> loggableString() const;
    // The text before the fragment: the document the address names.
    std::string withoutFragment() const;

    bool operator==(const Url&) const = default;

private:
    struct Parts {
        std::optional<std::string> userInfo;
        std::optional<std::string> host;
        int port = -1;
        std::string path;
        std::optional<std::string> query;
        std::optional<std::string> fragment;
        bool readable = false;

        bool operator==(const Parts&) const = default;
    };

    explicit Url(std::string text);

    std::string text_;
    std::string scheme_;
    Parts parts_;
};

// A reference's query and fragment begin at its first "?" or "#" (RFC 3986):
// "a/b.html?x#y" is {"a/b.html", "?x#y"}.
std::pair<std::string_view, std::string_view> splitAtQueryOrFragment(std::string_view reference);

// RFC 3986 percent-encoding of UTF-8 bytes: unreserved characters stay.
std::string percentEncodeQueryValue(std::string_view text);
std::string percentEncodePathSegment(std::string_view text);

}  // namespace platform
