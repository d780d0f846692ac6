/*
 * Turns each logged text into one escaped, length-capped line. Under one mutex it then writes that
 * line to standard error with a newline, and hands it without the newline to every installed sink.
 * The escaping walks the text one character at a time: utf8CharacterAt decodes one well-formed
 * UTF-8 sequence or reports a bad byte, escaped picks its printed form, and oneLogLine stops
 * before the piece that would pass kMaxLogLineBytes.
 */
#include "platform/foundation/Log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace platform {

namespace {

std::mutex& logMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<LogSink*>& installedSinks() {
    static std::vector<LogSink*> sinks;
    return sinks;
}

// The length of the well-formed UTF-8 sequence at the start of `text` and its
// code point; a length of 0 when the bytes there are no UTF-8.
std::pair<std::size_t, char32_t> utf8CharacterAt(std::string_view text) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(0);
    if (lead < 0x80) return {1, lead};
    // Continuation bytes 0x80 to 0xBF cannot lead a sequence, so they get length 0.
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || text.size() < length) return {0, 0};
    // Keeps the lead byte's payload bits: C3 A9 gives 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 =
    // 0xE9.
    char32_t point = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return {0, 0};
        point = (point << 6) | (byte(i) & 0x3F);
    }
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms (C0 80 decodes to 0, below 0x80), values past 0x10FFFF and
    // surrogates.
    bool wellFormed = point >= smallest[length] && point <= 0x10FFFF && (point < 0xD800 || point > 0xDFFF);
    return wellFormed ? std::pair{length, point} : std::pair{std::size_t{0}, char32_t{0}};
}

std::string hexEscape(const char* prefix, unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%s%0*X", prefix, digits, value);
    return text;
}

// How one character appears in the log; `length` 0 stands for a byte that is no UTF-8.
std::string escaped(std::string_view character, std::size_t length, char32_t point) {
    if (length == 0) return hexEscape("\\x", static_cast<unsigned char>(character[0]), 2);
    switch (point) {
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    default: break;
    }
    if (point < 0x20 || point == 0x7F) return hexEscape("\\x", point, 2);
    if ((point >= 0x80 && point <= 0x9F) || point == 0x2028 || point == 0x2029) return hexEscape("\\u", point, 4);
    return std::string(character.substr(0, length));
}

std::string oneLogLine(std::string_view text) {
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        auto [length, point] = utf8CharacterAt(text.substr(at));
        std::string piece = escaped(text.substr(at), length, point);
        // The note is added after the cut, so a cut line may pass the limit by the note's length.
        if (line.size() + piece.size() > kMaxLogLineBytes) {
            line += " [cut: " + std::to_string(text.size() - at) + " more bytes]";
            break;
        }
        line += piece;
        // A bad byte still advances one byte, so the loop always ends.
        at += std::max<std::size_t>(length, 1);
    }
    return line;
}

}  // namespace

void log(std::string_view text) {
    std::string line = oneLogLine(text);
    // Sinks run while this non-recursive lock is held, so a sink must not log, add sinks or remove
    // sinks from inside receive.
    std::lock_guard lock(logMutex());
    std::string output = line + '\n';
    std::fwrite(output.data(), 1, output.size(), stderr);
    std::fflush(stderr);
    for (auto* sink : installedSinks()) sink->receive(line);
}

std::string orNullMark(const std::optional<std::string>& text) {
    return text ? *text : std::string(kNullMark);
}

void addLogSink(LogSink& sink) {
    std::lock_guard lock(logMutex());
    installedSinks().push_back(&sink);
}

void removeLogSink(LogSink& sink) {
    std::lock_guard lock(logMutex());
    std::erase(installedSinks(), &sink);
}

}  // namespace platform
