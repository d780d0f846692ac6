#pragma once
#include <string>

namespace platform::files {

// Swaps what the two paths name in one step, so that no observer, and no crash,
// ever sees one of them missing or half-swapped. Both must exist on one file
// system. On failure nothing changed and `error` (when given) says why.
bool exchangePaths(const std::string& first, const std::string& second, std::string* error = nullptr);

}  // namespace platform::files
