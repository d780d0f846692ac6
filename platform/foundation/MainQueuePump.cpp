/*
 * Dispatches ready main-context sources on the calling thread without blocking, sleeping a
 * millisecond when none was ready.
 */
#include "platform/foundation/MainQueuePump.h"

#include <glib.h>

#include <thread>

namespace platform::mainqueue {

bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    // done is checked first, so it wins even with a zero deadline.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void pumpFor(std::chrono::milliseconds duration) {
    pumpUntil([] { return false; }, duration);
}

}  // namespace platform::mainqueue
