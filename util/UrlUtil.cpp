/*
 * Splits URL text into its scheme part, its query and key/value pairs, and percent-encodes and
 * decodes it. source and queryString cut at the first marker found. getData builds on queryString,
 * so a text with no "?" is parsed whole as a query. encode and decode both refuse text that
 * platform::decodeUtf8 rejects. decode reads each run of consecutive escapes as one piece, so a
 * multi-byte character spread over several escapes is checked as a whole.
 */
#include "util/UrlUtil.h"

#include "platform/foundation/JsonReading.h"

#include <string_view>

namespace {

// Characters that stand in a URL as they are: RFC 2396's unreserved and reserved ones.
bool mayStandInUrl(unsigned char c) {
    // With the letters and digits tested below, these are the only bytes encode copies as they
    // are. "%" is not among them, so an existing escape is escaped again: "%41" becomes "%2541".
    static constexpr std::string_view allowed = "-_.!~*'();/?:@&=+$,";
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           allowed.find(static_cast<char>(c)) != std::string_view::npos;
}

// Gives 0–15 for a hex digit of either case; -1 marks any other character so the escape can be
// rejected.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads the run of escapes starting at `pos` into `bytes`; false on a malformed escape.
bool readEscapeRun(std::string_view text, std::size_t& pos, std::string& bytes) {
    while (pos < text.size() && text[pos] == '%') {
        // An escape needs two characters after the "%". For "%4", size is 2 and 0 + 2 >= 2, so the
        // run fails.
        if (pos + 2 >= text.size()) return false;
        int high = hexValue(text[pos + 1]);
        int low = hexValue(text[pos + 2]);
        if (high < 0 || low < 0) return false;
        // For "%C3", high 12 and low 3 give 12 * 16 + 3 = 195.
        bytes.push_back(static_cast<char>(high * 16 + low));
        pos += 3;
    }
    return true;
}

}  // namespace

std::optional<std::string> UrlUtil::source(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    auto marker = text->find("://");
    if (marker == std::string::npos) return std::nullopt;
    return text->substr(0, marker);
}

std::optional<std::string> UrlUtil::queryString(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    auto mark = text->find('?');
    // With no "?", the whole text counts as the query, so getData also parses a bare "a=1&b=2".
    if (mark == std::string::npos) return text;
    return text->substr(mark + 1);
}

std::optional<UrlUtil::Query> UrlUtil::getData(const std::optional<std::string>& text) {
    auto query = queryString(text);
    if (!query) return std::nullopt;
    Query values;
    std::string_view rest(*query);
    for (;;) {
        auto amp = rest.find('&');
        // When there is no "&", amp is npos and the piece is the whole remainder.
        std::string_view piece = rest.substr(0, amp);
        auto equals = piece.find('=');
        if (equals != std::string_view::npos) {
            std::string_view value = piece.substr(equals + 1);
            // Only the value up to a second "=" is kept, so "a=1=2" stores "1" under a. An empty
            // key is kept too: "=x" stores "x" under "".
            values[std::string(piece.substr(0, equals))] = std::string(value.substr(0, value.find('=')));
        }
        // A trailing "&" leaves an empty last piece, which has no "=" and is skipped.
        if (amp == std::string_view::npos) break;
        rest.remove_prefix(amp + 1);
    }
    return values;
}

std::optional<std::string> UrlUtil::encode(const std::optional<std::string>& text) {
    if (!text || !platform::decodeUtf8(*text)) return std::nullopt;
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : *text) {
        if (mayStandInUrl(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            // High nibble first. A space (0x20) becomes "%20", and "é" (UTF-8 C3 A9) becomes
            // "%C3%A9".
            out += {'%', digits[c >> 4], digits[c & 0x0F]};
        }
    }
    return out;
}

std::optional<std::string> UrlUtil::decode(const std::optional<std::string>& text) {
    if (!text || !platform::decodeUtf8(*text)) return std::nullopt;
    std::string_view input(*text);
    std::string out;
    std::size_t pos = 0;
    while (pos < input.size()) {
        if (input[pos] != '%') {
            out.push_back(input[pos++]);
            continue;
        }
        std::string bytes;
        // The whole run must be UTF-8 on its own: "%C3%A9" passes, but "%C3" alone fails the
        // decode.
        if (!readEscapeRun(input, pos, bytes) || !platform::decodeUtf8(bytes)) return std::nullopt;
        out += bytes;
    }
    return out;
}
