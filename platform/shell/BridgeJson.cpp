#include "platform/shell/BridgeJson.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

namespace shell_bridge {
namespace {

using nlohmann::json;

// The length of the well-formed UTF-8 sequence of two to four bytes at `at`
// (Unicode table 3-7: no overlong forms, no surrogates, nothing past
// U+10FFFF), or 0.
std::size_t multiByteLength(const char* at, const char* end) {
    auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(at[i]); };
    auto available = static_cast<std::size_t>(end - at);
    auto follows = [&](std::size_t i, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return i < available && byteAt(i) >= low && byteAt(i) <= high;
    };
    unsigned char lead = byteAt(0);
    if (lead >= 0xC2 && lead <= 0xDF) return follows(1) ? 2 : 0;
    if (lead == 0xE0) return follows(1, 0xA0) && follows(2) ? 3 : 0;
    if (lead == 0xED) return follows(1, 0x80, 0x9F) && follows(2) ? 3 : 0;
    if (lead >= 0xE1 && lead <= 0xEF) return follows(1) && follows(2) ? 3 : 0;
    if (lead == 0xF0) return follows(1, 0x90) && follows(2) && follows(3) ? 4 : 0;
    if (lead >= 0xF1 && lead <= 0xF3) return follows(1) && follows(2) && follows(3) ? 4 : 0;
    if (lead == 0xF4) return follows(1, 0x80, 0x8F) && follows(2) && follows(3) ? 4 : 0;
    return 0;
}

constexpr std::size_t kBlockBytes = 16;

// One bit for each of the sixteen bytes at `at` (the first byte the lowest
// bit) that is not plain text: high bit set, below 0x20, a quote or a
// backslash. Bytes past `available` count as plain. The bytes are compared at
// once (GCC and clang vector types).
std::uint32_t notPlainMask(const char* at, std::size_t available) {
    using Bytes = unsigned char __attribute__((vector_size(kBlockBytes)));
    Bytes bytes;
    if (available >= kBlockBytes) {
        std::memcpy(&bytes, at, sizeof bytes);
    } else {
        unsigned char padded[kBlockBytes];
        std::memset(padded, 'a', sizeof padded);
        std::memcpy(padded, at, available);
        std::memcpy(&bytes, padded, sizeof bytes);
    }
    auto notPlain = (bytes < 0x20) | (bytes >= 0x80) | (bytes == '"') | (bytes == '\\');
    std::uint64_t halves[2];
    static_assert(sizeof notPlain == sizeof halves);
    std::memcpy(halves, &notPlain, sizeof halves);
    static_assert(std::endian::native == std::endian::little, "the first byte must be the lowest");
    // Each byte is 0x00 or 0xFF: the multiplication gathers the eight top bits
    // of a half into its top byte, without carries.
    auto gather = [](std::uint64_t half) {
        return static_cast<std::uint32_t>(((half & 0x8080808080808080ULL) * 0x0002040810204081ULL) >> 56);
    };
    return gather(halves[0]) | gather(halves[1]) << 8;
}

// Finds the bytes of a text that are not plain, sixteen at a time. A block's
// mask is kept, so that the next such byte in the same block, in a text with
// a quote or a line break every few bytes, costs a count of trailing zeros
// and no second look at the block.
class NotPlainByteFinder {
public:
    explicit NotPlainByteFinder(const char* end) : block_(end), end_(end) {}

    // The first byte at or after `from` that is not plain, or the end.
    const char* next(const char* from) {
        if (from >= block_ && from - block_ < static_cast<std::ptrdiff_t>(kBlockBytes)) {
            auto offset = static_cast<unsigned>(from - block_);
            if (std::uint32_t ahead = mask_ >> offset << offset) return block_ + std::countr_zero(ahead);
            from = block_ + std::min<std::ptrdiff_t>(kBlockBytes, end_ - block_);
        }
        while (from != end_) {
            block_ = from;
            mask_ = notPlainMask(from, static_cast<std::size_t>(end_ - from));
            if (mask_ != 0) return from + std::countr_zero(mask_);
            from += std::min<std::ptrdiff_t>(kBlockBytes, end_ - from);
        }
        return end_;
    }

private:
    const char* block_;
    const char* end_;
    std::uint32_t mask_ = 0;
};

// Past plain bytes and well-formed UTF-8 sequences: where the text needs a
// closer look (a quote, a backslash, a control character, a byte that is no
// UTF-8, or the end).
const char* endOfUnescapedRun(NotPlainByteFinder& finder, const char* at, const char* end) {
    for (;;) {
        at = finder.next(at);
        if (at == end || static_cast<unsigned char>(*at) < 0x80) return at;
        std::size_t length = multiByteLength(at, end);
        if (length == 0) return at;
        at += length;
    }
}

// Appends to a string through a buffer of its own: text with a character to
// escape every few bytes would otherwise grow the string a few bytes at a
// time. Long runs go to the string directly. The rest arrives on destruction.
class BufferedAppender {
public:
    explicit BufferedAppender(std::string& out) : out_(out) {}
    ~BufferedAppender() { flush(); }
    BufferedAppender(const BufferedAppender&) = delete;
    BufferedAppender& operator=(const BufferedAppender&) = delete;

    void append(const char* bytes, std::size_t count) {
        if (count > kDirectBytes) {
            // What the buffer holds comes first.
            flush();
            out_.append(bytes, count);
            return;
        }
        if (count > sizeof buffer_ - used_) flush();
        std::memcpy(buffer_ + used_, bytes, count);
        used_ += count;
    }
    void append(std::string_view bytes) { append(bytes.data(), bytes.size()); }
    void push_back(char byte) {
        if (used_ == sizeof buffer_) flush();
        buffer_[used_++] = byte;
    }

private:
    static constexpr std::size_t kDirectBytes = 256;

    void flush() {
        out_.append(buffer_, used_);
        used_ = 0;
    }

    std::string& out_;
    char buffer_[4096];
    std::size_t used_ = 0;
};

void appendUtf8(BufferedAppender& out, std::uint32_t codePoint) {
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

// A recursive-descent reader; its depth is bounded by maxDepth.
class Reader {
public:
    Reader(std::string_view text, std::size_t maxDepth)
        : at_(text.data()), end_(text.data() + text.size()), finder_(end_), maxDepth_(maxDepth) {}

    json readDocument() {
        // nlohmann passes over a byte-order mark at the very start.
        if (std::string_view(at_, static_cast<std::size_t>(end_ - at_)).starts_with("\xEF\xBB\xBF")) at_ += 3;
        json value;
        if (!readValue(value)) return json(json::value_t::discarded);
        skipWhitespace();
        // nlohmann takes a NUL byte for the end of the input.
        bool ended = at_ == end_ || *at_ == '\0';
        return ended ? std::move(value) : json(json::value_t::discarded);
    }

private:
    void skipWhitespace() {
        while (at_ != end_ && (*at_ == ' ' || *at_ == '\t' || *at_ == '\n' || *at_ == '\r')) ++at_;
    }

    bool readValue(json& value) {
        skipWhitespace();
        if (at_ == end_) return false;
        switch (*at_) {
            case '[': return readArray(value);
            case '{': return readObject(value);
            case '"': {
                std::string text;
                if (!readString(text)) return false;
                value = std::move(text);
                return true;
            }
            case 't': return readLiteral("true", true, value);
            case 'f': return readLiteral("false", false, value);
            case 'n': return readLiteral("null", nullptr, value);
            default: return readNumber(value);
        }
    }

    bool readLiteral(std::string_view word, json literal, json& value) {
        if (!std::string_view(at_, static_cast<std::size_t>(end_ - at_)).starts_with(word)) return false;
        at_ += word.size();
        value = std::move(literal);
        return true;
    }

    // Numbers are short: nlohmann reads them, so that each keeps its exact
    // type (unsigned, signed or floating) and value.
    bool readNumber(json& value) {
        const char* start = at_;
        while (at_ != end_ && std::string_view("-+0123456789.eE").find(*at_) != std::string_view::npos) ++at_;
        if (at_ == start) return false;
        value = json::parse(start, at_, nullptr, false);
        return !value.is_discarded();
    }

    bool enter() { return ++depth_ <= maxDepth_; }

    bool readArray(json& value) {
        if (!enter()) return false;
        ++at_;
        value = json::array();
        auto& elements = value.get_ref<json::array_t&>();
        skipWhitespace();
        if (at_ != end_ && *at_ == ']') {
            ++at_;
            return leave();
        }
        for (;;) {
            elements.emplace_back();
            if (!readValue(elements.back())) return false;
            skipWhitespace();
            if (at_ == end_) return false;
            char next = *at_++;
            if (next == ']') return leave();
            if (next != ',') return false;
        }
    }

    bool readObject(json& value) {
        if (!enter()) return false;
        ++at_;
        value = json::object();
        auto& members = value.get_ref<json::object_t&>();
        skipWhitespace();
        if (at_ != end_ && *at_ == '}') {
            ++at_;
            return leave();
        }
        for (;;) {
            std::string key;
            skipWhitespace();
            if (at_ == end_ || *at_ != '"' || !readString(key)) return false;
            skipWhitespace();
            if (at_ == end_ || *at_++ != ':') return false;
            json member;
            if (!readValue(member)) return false;
            // A repeated name keeps its last value, as nlohmann does.
            members[std::move(key)] = std::move(member);
            skipWhitespace();
            if (at_ == end_) return false;
            char next = *at_++;
            if (next == '}') return leave();
            if (next != ',') return false;
        }
    }

    bool leave() {
        --depth_;
        return true;
    }

    // At the opening quote.
    bool readString(std::string& text) {
        ++at_;
        BufferedAppender out(text);
        for (;;) {
            const char* run = at_;
            at_ = endOfUnescapedRun(finder_, at_, end_);
            out.append(run, static_cast<std::size_t>(at_ - run));
            if (at_ == end_) return false;
            if (*at_ == '"') {
                ++at_;
                return true;
            }
            if (*at_ != '\\' || !readEscape(out)) return false;
        }
    }

    // At the backslash.
    bool readEscape(BufferedAppender& text) {
        if (++at_ == end_) return false;
        char kind = *at_++;
        switch (kind) {
            case '"': case '\\': case '/': text.push_back(kind); return true;
            case 'b': text.push_back('\b'); return true;
            case 'f': text.push_back('\f'); return true;
            case 'n': text.push_back('\n'); return true;
            case 'r': text.push_back('\r'); return true;
            case 't': text.push_back('\t'); return true;
            case 'u': return readUnicodeEscape(text);
            default: return false;
        }
    }

    // After "\u": one code point, a surrogate pair taking two escapes.
    bool readUnicodeEscape(BufferedAppender& text) {
        int first = readHexQuad();
        if (first < 0 || (first >= 0xDC00 && first <= 0xDFFF)) return false;
        auto codePoint = static_cast<std::uint32_t>(first);
        if (first >= 0xD800 && first <= 0xDBFF) {
            if (end_ - at_ < 2 || at_[0] != '\\' || at_[1] != 'u') return false;
            at_ += 2;
            int second = readHexQuad();
            if (second < 0xDC00 || second > 0xDFFF) return false;
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + static_cast<std::uint32_t>(second - 0xDC00);
        }
        appendUtf8(text, codePoint);
        return true;
    }

    int readHexQuad() {
        if (end_ - at_ < 4) return -1;
        int value = 0;
        for (int i = 0; i < 4; ++i) {
            char c = *at_++;
            int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
            if (digit < 0) return -1;
            value = value * 16 + digit;
        }
        return value;
    }

    const char* at_;
    const char* end_;
    NotPlainByteFinder finder_;
    std::size_t maxDepth_;
    std::size_t depth_ = 0;
};

void appendEscaped(BufferedAppender& out, unsigned char c) {
    switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default:
            out.append("\\u00");
            out.push_back("0123456789abcdef"[c >> 4]);
            out.push_back("0123456789abcdef"[c & 0xF]);
    }
}

// False, with part of it appended, at a byte that is no UTF-8.
bool appendUtf8JsonString(std::string& out, std::string_view text) {
    const char* at = text.data();
    const char* end = at + text.size();
    NotPlainByteFinder finder(end);
    BufferedAppender escaped(out);
    escaped.push_back('"');
    for (;;) {
        const char* run = at;
        at = endOfUnescapedRun(finder, at, end);
        escaped.append(run, static_cast<std::size_t>(at - run));
        if (at == end) break;
        auto c = static_cast<unsigned char>(*at);
        if (c >= 0x80) return false;
        appendEscaped(escaped, c);
        ++at;
    }
    escaped.push_back('"');
    return true;
}

}  // namespace

json readJson(std::string_view text, std::size_t maxDepth) { return Reader(text, maxDepth).readDocument(); }

void appendJsonString(std::string& out, std::string_view text) {
    std::size_t start = out.size();
    if (appendUtf8JsonString(out, text)) return;
    // No UTF-8: nlohmann's replacement rules decide how much each U+FFFD stands for.
    out.resize(start);
    out += json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

void appendJson(std::string& out, const json& value) {
    switch (value.type()) {
        case json::value_t::string:
            appendJsonString(out, value.get_ref<const std::string&>());
            break;
        case json::value_t::array: {
            out.push_back('[');
            bool first = true;
            for (const auto& element : value) {
                if (!std::exchange(first, false)) out.push_back(',');
                appendJson(out, element);
            }
            out.push_back(']');
            break;
        }
        case json::value_t::object: {
            out.push_back('{');
            bool first = true;
            for (auto member = value.begin(); member != value.end(); ++member) {
                if (!std::exchange(first, false)) out.push_back(',');
                appendJsonString(out, member.key());
                out.push_back(':');
                appendJson(out, member.value());
            }
            out.push_back('}');
            break;
        }
        default:
            out += value.dump(-1, ' ', false, json::error_handler_t::replace);
    }
}

}  // namespace shell_bridge
