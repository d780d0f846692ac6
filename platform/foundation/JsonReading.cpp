#include "platform/foundation/JsonReading.h"

#include <glib.h>

namespace platform {

namespace {

// Deeper nesting than any server answer needs; it keeps recursive walks of the
// tree (dump, copy, comparison) well inside the stack.
constexpr int kMaxNesting = 512;

struct Encoding {
    const char* name;  // nullptr: UTF-8
    std::size_t bomLength;
};

bool startsWith(std::string_view bytes, std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; }

// A byte-order mark decides; otherwise the pattern of zero bytes at the start,
// since JSON text begins with two ASCII characters (RFC 4627, section 3).
Encoding detectEncoding(std::string_view b) {
    using namespace std::string_view_literals;
    if (startsWith(b, "\xEF\xBB\xBF"sv)) return {nullptr, 3};
    if (startsWith(b, "\x00\x00\xFE\xFF"sv)) return {"UTF-32BE", 4};
    if (startsWith(b, "\xFF\xFE\x00\x00"sv)) return {"UTF-32LE", 4};
    if (startsWith(b, "\xFE\xFF"sv)) return {"UTF-16BE", 2};
    if (startsWith(b, "\xFF\xFE"sv)) return {"UTF-16LE", 2};
    auto zero = [&](std::size_t i) { return i < b.size() && b[i] == '\0'; };
    if (b.size() >= 4 && zero(0) && zero(1) && zero(2) && !zero(3)) return {"UTF-32BE", 0};
    if (b.size() >= 4 && !zero(0) && zero(1) && zero(2) && zero(3)) return {"UTF-32LE", 0};
    if (b.size() >= 2 && zero(0) && !zero(1)) return {"UTF-16BE", 0};
    if (b.size() >= 2 && !zero(0) && zero(1)) return {"UTF-16LE", 0};
    return {nullptr, 0};
}

std::optional<std::string> toUtf8(std::string_view bytes) {
    Encoding encoding = detectEncoding(bytes);
    bytes.remove_prefix(encoding.bomLength);
    if (!encoding.name) return decodeUtf8(bytes);
    gsize written = 0;
    g_autofree gchar* converted =
        g_convert(bytes.data(), static_cast<gssize>(bytes.size()), "UTF-8", encoding.name, nullptr, &written, nullptr);
    if (!converted) return std::nullopt;
    return std::string(converted, written);
}

bool nestsTooDeep(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxNesting) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

}  // namespace

std::optional<std::string> decodeUtf8(std::string_view bytes) {
    // Zero bytes are characters (U+0000) here, but GLib's check stops at them.
    std::size_t start = 0;
    while (start <= bytes.size()) {
        std::size_t zero = bytes.find('\0', start);
        std::size_t end = zero == std::string_view::npos ? bytes.size() : zero;
        if (!g_utf8_validate_len(bytes.data() + start, end - start, nullptr)) return std::nullopt;
        start = end + 1;
    }
    return std::string(bytes);
}

std::optional<nlohmann::json> readJsonContainer(std::string_view bytes) {
    std::optional<std::string> text = toUtf8(bytes);
    if (!text || nestsTooDeep(*text)) return std::nullopt;
    nlohmann::json value = nlohmann::json::parse(*text, nullptr, false);
    if (!value.is_object() && !value.is_array()) return std::nullopt;
    return value;
}

}  // namespace platform
