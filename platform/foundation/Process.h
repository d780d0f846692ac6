#pragma once
#include <functional>

namespace platform::process {

// Ends the process with `status` (std::exit). A test hook replaces that and
// returns, so callers do nothing after calling it.
void exit(int status);
// Past a file-size limit (ulimit -f) the kernel ends the process with SIGXFSZ
// unless it is ignored; ignored, the write fails with EFBIG, as on a full disk.
// Programs call this first thing.
void ignoreFileSizeSignal();

void setExitHookForTesting(std::function<void(int)> hook);  // empty restores std::exit

}  // namespace platform::process
