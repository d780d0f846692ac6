#pragma once
// File operations that need the operating system beyond std::filesystem:
// atomic replacement, a rename that never replaces, and removal that never
// follows a symbolic link out of a folder.
#include <optional>
#include <string>
#include <string_view>

namespace platform::files {

// Writes `bytes` into a temporary file beside `path`, flushes it to disk and
// renames it over `path`, so that readers see the old or the new content, never
// a part. On failure nothing at `path` changed and `error` (when given) says why.
bool writeAtomically(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// The whole content of a regular file; absent when it cannot be read.
std::optional<std::string> readAll(const std::string& path);

// Renames `from` to `to` only when nothing is at `to`; across file systems it
// copies and then removes the source.
bool moveNoReplace(const std::string& from, const std::string& to, std::string* error = nullptr);

// What removing a path below a folder came to.
enum class RemoveOutcome { removed, nothingThere, namesTheFolder, leavesTheFolder, failed };

// Removes the item that `relative` names below `folder` (a file, a symbolic
// link itself, or a folder with everything in it), walking from `folder` one
// name at a time without following any symbolic link. A path that would leave
// the folder (a ".." name, or a link on the way) or that names the folder
// itself removes nothing. `error` (when given) says why nothing was removed.
RemoveOutcome removeBelow(const std::string& folder, const std::string& relative, std::string* error = nullptr);

}  // namespace platform::files
