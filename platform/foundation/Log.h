#pragma once
// One log function for the whole system: a line per call to standard error,
// plus a sink that tests install to read back the exact texts.
//
// Logged texts carry outside values (server answers, return URLs, page
// addresses), so a call can never make more than one line nor a line of any
// length: control characters, Unicode line breaks and bytes that are no UTF-8
// are written as escapes (\n, \r, \t, \xNN, \uNNNN), and a line longer than
// kMaxLogLineBytes is cut there with a note of how much was left out.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr std::size_t kMaxLogLineBytes = 8 * 1024;

void log(std::string_view line);

// The log facility's mark for a missing value, as "%@" prints it.
inline constexpr std::string_view kNullMark = "(null)";
std::string orNullMark(const std::optional<std::string>& text);

// While alive, every logged line is also kept here. Nested captures each see
// every line logged during their lifetime.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    bool contains(std::string_view fragment) const;
    void clear();

private:
    struct State;
    State* state_;
};

}  // namespace platform
