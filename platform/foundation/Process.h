#pragma once
#include <functional>

namespace platform::process {

// Ends the process with `status` through the installed exit handler, std::exit
// unless another is installed. A handler may return, so callers do nothing
// after calling it.
void exit(int status);

using ExitHandler = std::function<void(int status)>;
// Replaces the exit handler (empty: std::exit again) and answers the one it replaces.
ExitHandler installExitHandler(ExitHandler handler);

}  // namespace platform::process
