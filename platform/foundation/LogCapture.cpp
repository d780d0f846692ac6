/*
 * Registers itself as a log sink for its lifetime and stores each received line under its own
 * mutex, since log may call receive on any thread while a test reads; lines() answers a copy.
 */
#include "platform/foundation/LogCapture.h"

#include <algorithm>

namespace platform {

LogCapture::LogCapture() { addLogSink(*this); }

LogCapture::~LogCapture() { removeLogSink(*this); }

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

bool LogCapture::contains(std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const std::string& line) { return line.find(fragment) != std::string::npos; });
}

void LogCapture::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

void LogCapture::receive(const std::string& line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
}

}  // namespace platform
