#pragma once
// A URL value. Empty text, or text holding a character that a URL cannot hold
// (a space, a line break, another control character, a character outside ASCII,
// or one of " < > \ ^ ` { | }) makes no URL, as on the platform the system came
// from; the text is otherwise kept as given (a malformed "%" escape included).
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
    std::string scheme() const;
    bool isFileUrl() const;
    // The path of a file URL, percent-decoded; empty for other URLs.
    std::string filePath() const;

    bool operator==(const Url&) const = default;

private:
    explicit Url(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

// RFC 3986 percent-encoding of UTF-8 bytes: unreserved characters stay.
std::string percentEncodeQueryValue(std::string_view text);
std::string percentEncodePathSegment(std::string_view text);

}  // namespace platform
