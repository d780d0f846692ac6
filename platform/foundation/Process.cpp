/*
 * Keeps one replaceable exit handler under a mutex; exit copies it out and calls it after
 * unlocking, so a handler may itself install another.
 */
#include "platform/foundation/Process.h"

#include <cstdlib>
#include <mutex>
#include <utility>

namespace platform::process {

namespace {

std::mutex handlerMutex;
ExitHandler exitHandler;

}  // namespace

void exit(int status) {
    ExitHandler handler;
    {
        std::lock_guard lock(handlerMutex);
        handler = exitHandler;
    }
    if (handler) {
        handler(status);
        return;
    }
    std::exit(status);
}

ExitHandler installExitHandler(ExitHandler handler) {
    std::lock_guard lock(handlerMutex);
    return std::exchange(exitHandler, std::move(handler));
}

}  // namespace platform::process
