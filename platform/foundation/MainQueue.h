#pragma once
// The main queue: the GLib default main context, run on the main thread.
#include <chrono>
#include <functional>

namespace platform::mainqueue {

// From any thread: run `task` on the main thread, in posting order.
void post(std::function<void()> task);
// On the main thread only: run `task` on the main thread once `delay` has passed.
void postAfter(std::chrono::milliseconds delay, std::function<void()> task);
bool isMainThread();

// Runs the main loop until quit() is called.
void run();
void quit();

}  // namespace platform::mainqueue
