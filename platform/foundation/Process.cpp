#include "platform/foundation/Process.h"

#include <cstdlib>
#include <mutex>

namespace platform::process {

namespace {

std::mutex hookMutex;
std::function<void(int)> exitHook;

}  // namespace

void exit(int status) {
    std::function<void(int)> hook;
    {
        std::lock_guard lock(hookMutex);
        hook = exitHook;
    }
    if (hook) {
        hook(status);
        return;
    }
    std::exit(status);
}

void setExitHookForTesting(std::function<void(int)> hook) {
    std::lock_guard lock(hookMutex);
    exitHook = std::move(hook);
}

}  // namespace platform::process
