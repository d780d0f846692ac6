#pragma once
// The deleteFiles list of a web-content tree: paths relative to the tree, one
// a line (lines end at "\n" only; nothing is trimmed, so a carriage return
// stays part of its name), each deleted below the tree. The list itself stays.
#include <string>

namespace platform::content {

// The name of the list in a tree.
inline constexpr const char* kDeleteListName = "deleteFiles";

// Deletes every path the tree's list names (a file, a link itself, or a folder
// with everything in it), never following a symbolic link and never leaving
// the tree: a path with a ".." name or through a link is skipped with the log
// line "deleteFiles: skipped <why>". A missing list, or one that is not UTF-8,
// deletes nothing.
void applyDeleteList(const std::string& tree);

}  // namespace platform::content
