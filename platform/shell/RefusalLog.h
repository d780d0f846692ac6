#pragma once
// The log of refused page messages. Any frame can post thousands of messages
// a second; each refusal must cost next to nothing, and the log must stay
// readable. So a few lines a second are written, the rest only counted, and
// the count goes into one line when the second is over or the document
// changes.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string_view>

class RefusalLog {
public:
    static constexpr int kLinesPerSecond = 5;

    RefusalLog();
    ~RefusalLog();
    RefusalLog(const RefusalLog&) = delete;
    RefusalLog& operator=(const RefusalLog&) = delete;

    // "Page call refused: <reason>", unless this second's lines are written.
    void refuse(std::string_view reason);
    // A new document: what was left out so far is counted in the log now.
    void documentChanged();

private:
    struct Window;

    void scheduleClose();

    // Shared with the timer that closes the window, which may outlive the log.
    std::shared_ptr<Window> window_;
};
