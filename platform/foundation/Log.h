#pragma once
// One log function for the whole system: a line per call to standard error,
// and to every sink installed, which sees the exact text of each line.
//
// Logged texts carry outside values (server answers, return URLs, page
// addresses), so a call can never make more than one line nor a line of any
// length: control characters, Unicode line breaks and bytes that are no UTF-8
// are written as escapes (\n, \r, \t, \xNN, \uNNNN), and a line longer than
// kMaxLogLineBytes is cut there with a note of how much was left out.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::size_t kMaxLogLineBytes = 8 * 1024;

void log(std::string_view line);

// The log facility's mark for a missing value, as "%@" prints it.
inline constexpr std::string_view kNullMark = "(null)";
std::string orNullMark(const std::optional<std::string>& text);

// Receives every line logged while it is installed, on the logging thread,
// one line at a time and in the order written.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void receive(const std::string& line) = 0;
};

// The sink must stay alive until it is removed.
void addLogSink(LogSink& sink);
void removeLogSink(LogSink& sink);

}  // namespace platform
