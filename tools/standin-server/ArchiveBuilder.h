#pragma once
// Builds the update archive that the stand-in update server offers.
#include <filesystem>
#include <string>
#include <vector>

namespace standin {

struct ArchiveEntry {
    std::string name;      // relative, "/"-separated; folders end with "/"
    std::string contents;  // empty for folders
    long modifiedAt = 0;   // seconds since 1970
};

// Every folder and regular file below `root`, sorted by name. Symbolic links
// are left out, so the archive never carries anything from outside the tree.
// Throws std::runtime_error when the tree cannot be read.
std::vector<ArchiveEntry> readContentTree(const std::filesystem::path& root);

// The zip archive of `entries`, built with minizip's zip interface.
// Throws std::runtime_error when minizip fails.
std::string buildZipArchive(const std::vector<ArchiveEntry>& entries);

// A copy cut short before its central directory: no unzip tool can open it.
std::string damagedArchive(const std::string& archive);

}  // namespace standin
