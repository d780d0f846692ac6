#pragma once
// Small aids shared by the test areas.
#include <filesystem>
#include <string>
#include <string_view>

namespace fendaro::test {

// A new folder below the system's temporary folder, removed with everything in it.
class TempDir {
public:
    explicit TempDir(std::string_view prefix = "fendaro-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(std::string_view relative) const;

private:
    std::string path_;
};

// Writes bytes to a file, creating its parent folders.
void writeFile(const std::filesystem::path& path, std::string_view bytes);
std::string readFile(const std::filesystem::path& path);

// Sets an environment variable for the lifetime of the object and restores it after.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const char* value);  // nullptr: unset
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    bool hadValue_;
    std::string oldValue_;
};

}  // namespace fendaro::test
