#pragma once
// Waiting in tests: the main context is iterated on the calling thread until a
// condition holds. The product waits by running the main loop instead.
#include <chrono>
#include <functional>

namespace platform::mainqueue {

// Iterates the main context until `done` holds (true) or the deadline passes (false).
bool pumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds deadline = std::chrono::seconds(10));
void pumpFor(std::chrono::milliseconds duration);

}  // namespace platform::mainqueue
