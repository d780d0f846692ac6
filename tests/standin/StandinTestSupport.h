#pragma once
// Helpers shared by the stand-in server tests: a temporary folder and a
// reader that opens an archive with minizip's unzip interface.
#include <gtest/gtest.h>
#include <unzip.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace standin_test {
namespace fs = std::filesystem;

class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (fs::temp_directory_path() / "standin-test-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

    void write(const std::string& relative, const std::string& contents) const {
        fs::create_directories((path_ / relative).parent_path());
        std::ofstream(path_ / relative, std::ios::binary) << contents;
    }

private:
    fs::path path_;
};

// Every entry of the archive by name (folders end with "/"), or nothing when
// minizip cannot open it or read an entry.
inline std::optional<std::map<std::string, std::string>> unzipEntries(const std::string& archive) {
    TemporaryFolder folder;
    folder.write("archive.zip", archive);
    unzFile zip = unzOpen64((folder.path() / "archive.zip").c_str());
    if (!zip) return std::nullopt;
    std::map<std::string, std::string> entries;
    bool readable = true;
    for (int step = unzGoToFirstFile(zip); step == UNZ_OK && readable; step = unzGoToNextFile(zip)) {
        char name[512];
        unz_file_info64 info{};
        readable = unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK &&
                   unzOpenCurrentFile(zip) == UNZ_OK;
        if (!readable) break;
        std::string contents(info.uncompressed_size, '\0');
        const int read = contents.empty() ? 0
                                          : unzReadCurrentFile(zip, contents.data(),
                                                               static_cast<unsigned>(contents.size()));
        readable = read == static_cast<int>(contents.size()) && unzCloseCurrentFile(zip) == UNZ_OK;
        entries[name] = contents;
    }
    unzClose(zip);
    if (!readable) return std::nullopt;
    return entries;
}

}  // namespace standin_test
