/*
 * Swaps two paths in one kernel call with renameat2 and RENAME_EXCHANGE; relative paths resolve
 * against the working directory, and errno is read right after the failure.
 */
#include "platform/foundation/FolderExchange.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

namespace platform::files {

bool exchangePaths(const std::string& first, const std::string& second, std::string* error) {
    if (::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0) return true;
    if (error) *error = "Cannot exchange " + first + " and " + second + ": " + std::strerror(errno);
    return false;
}

}  // namespace platform::files
