#pragma once
// Zip archives and folder snapshots for the update tests.
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fendaro::test {

struct ZipEntry {
    std::string name;
    std::string data;
    bool stored = false;  // no compression, so the data lies verbatim in the archive
};

void makeZip(const std::string& path, const std::vector<ZipEntry>& entries);

// Every file and folder below `folder`: relative path -> content, folders as "<dir>".
using Tree = std::map<std::string, std::string>;
inline const std::string kFolder = "<dir>";
Tree snapshot(const std::string& folder);
// Writes the tree below `folder` (folders from kFolder entries and from file paths).
void plant(const std::string& folder, const Tree& tree);

// The archive with the first byte of `needle` changed: the entry that holds it
// (stored) no longer matches its checksum.
void damageStoredEntry(const std::string& archivePath, const std::string& needle);

// Runs `body` in a child process whose files may not grow past `limitBytes`, as
// on a full disk. True when the child ended normally and `body` gave true.
bool runWithFileSizeLimit(std::size_t limitBytes, const std::function<bool()>& body);

}  // namespace fendaro::test
