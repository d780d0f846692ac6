#include "platform/foundation/Log.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace platform {

struct LogCapture::State {
    std::vector<std::string> lines;
};

namespace {

std::mutex& logMutex() {
    static std::mutex mutex;
    return mutex;
}

// The line lists of every capture alive now.
std::vector<std::vector<std::string>*>& activeCaptures() {
    static std::vector<std::vector<std::string>*> captures;
    return captures;
}

}  // namespace

void log(std::string_view line) {
    std::lock_guard lock(logMutex());
    std::string text(line);
    text.push_back('\n');
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    for (auto* lines : activeCaptures()) lines->emplace_back(line);
}

std::string orNullMark(const std::optional<std::string>& text) {
    return text ? *text : std::string(kNullMark);
}

LogCapture::LogCapture() : state_(new State) {
    std::lock_guard lock(logMutex());
    activeCaptures().push_back(&state_->lines);
}

LogCapture::~LogCapture() {
    {
        std::lock_guard lock(logMutex());
        auto& captures = activeCaptures();
        captures.erase(std::remove(captures.begin(), captures.end(), &state_->lines), captures.end());
    }
    delete state_;
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard lock(logMutex());
    return state_->lines;
}

bool LogCapture::contains(std::string_view fragment) const {
    std::lock_guard lock(logMutex());
    return std::any_of(state_->lines.begin(), state_->lines.end(),
                       [&](const std::string& line) { return line.find(fragment) != std::string::npos; });
}

void LogCapture::clear() {
    std::lock_guard lock(logMutex());
    state_->lines.clear();
}

}  // namespace platform
