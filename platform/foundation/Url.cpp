#include "platform/foundation/Url.h"

#include "platform/foundation/AsciiText.h"

#include <algorithm>
#include <cctype>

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
    auto colon = text_.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text_[0]))) return "";
    for (std::size_t i = 1; i < colon; ++i) {
        unsigned char c = static_cast<unsigned char>(text_[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return "";
    }
    return text_.substr(0, colon);
}

bool Url::isFileUrl() const {
    return asciiLowerCase(scheme()) == "file";
}

std::string Url::filePath() const {
    if (!isFileUrl()) return "";
    std::string_view rest(text_);
    rest.remove_prefix(scheme().size() + 1);
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        auto slash = rest.find('/');
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    rest = rest.substr(0, rest.find_first_of("?#"));
    return percentDecodeLenient(rest);
}

std::string percentEncodeQueryValue(std::string_view text) { return percentEncode(text, false); }

std::string percentEncodePathSegment(std::string_view text) { return percentEncode(text, false); }

}  // namespace platform
