#pragma once
#include <functional>

namespace platform::process {

// Ends the process with `status` (std::exit). A test hook replaces that and
// returns, so callers do nothing after calling it.
void exit(int status);
void setExitHookForTesting(std::function<void(int)> hook);  // empty restores std::exit

}  // namespace platform::process
