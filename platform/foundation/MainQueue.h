#pragma once
// The main queue: the GLib default main context, run on the main thread.
#include <chrono>
#include <functional>

namespace platform::mainqueue {

// From any thread: run `task` on the main thread, in posting order.
void post(std::function<void()> task);
bool isMainThread();

// Runs the main loop until quit() is called.
void run();
void quit();

// Tests and waits: iterate the main context until `done` holds or the deadline passes.
bool pumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds deadline = std::chrono::seconds(10));
void pumpFor(std::chrono::milliseconds duration);

}  // namespace platform::mainqueue
