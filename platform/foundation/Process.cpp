#include "platform/foundation/Process.h"

#include <csignal>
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

void ignoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

void setExitHookForTesting(std::function<void(int)> hook) {
    std::lock_guard lock(hookMutex);
    exitHook = std::move(hook);
}

}  // namespace platform::process
