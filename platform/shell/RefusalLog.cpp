/*
 * Limits refusal lines with a one-second window shared with a timer. The first refusal opens the
 * window; up to kLinesPerSecond in it are logged, the rest counted, and the first left out
 * schedules a close at the window's end. Closing logs the count and bumps the window number, so a
 * timer for an older window finds another number and does nothing.
 */
#include "platform/shell/RefusalLog.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/MainQueue.h"

#include <string>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kWindowLength = std::chrono::seconds(1);

}  // namespace

struct RefusalLog::Window {
    bool open = false;
    Clock::time_point start;
    int linesWritten = 0;
    std::size_t leftOut = 0;
    // Tells a timer whether the window it was set for is still the one open.
    std::size_t number = 0;

    void close() {
        if (leftOut > 0) platform::log("Page calls refused and left out of the log: " + std::to_string(leftOut));
        open = false;
        linesWritten = 0;
        leftOut = 0;
        ++number;
    }
};

RefusalLog::RefusalLog() : window_(std::make_shared<Window>()) {}

RefusalLog::~RefusalLog() { window_->close(); }

void RefusalLog::refuse(std::string_view reason) {
    Window& window = *window_;
    const auto now = Clock::now();
    // A window past its second is closed here too, by whichever comes first, this refusal or the
    // timer.
    if (window.open && now - window.start >= kWindowLength) window.close();
    if (!window.open) {
        window.open = true;
        window.start = now;
    }
    if (window.linesWritten < kLinesPerSecond) {
        ++window.linesWritten;
        platform::log(std::string("Page call refused: ").append(reason));
        return;
    }
    // Example: the sixth refusal within a second raises leftOut from 0 and schedules the close;
    // the seventh only counts.
    if (window.leftOut++ == 0) scheduleClose();
}

void RefusalLog::documentChanged() { window_->close(); }

// Without it a flood that stops would leave its count unwritten until the next refusal.
void RefusalLog::scheduleClose() {
    const auto remaining = window_->start + kWindowLength - Clock::now();
    platform::mainqueue::postAfter(
        std::chrono::ceil<std::chrono::milliseconds>(remaining),
        [weak = std::weak_ptr<Window>(window_), number = window_->number] {
            auto window = weak.lock();
            if (window && window->number == number) window->close();
        });
}
