/*
 * Implements the shared test aids. TempDir makes a unique folder with mkdtemp and deletes its
 * whole tree on destruction. writeFile and readFile move raw bytes. ScopedEnv records a variable's
 * earlier state and restores it on destruction.
 */
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fendaro::test {

TempDir::TempDir(std::string_view prefix) {
    // mkdtemp replaces the six trailing X's in place, so the string becomes the real folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::filesystem::remove_all(path_, ignored);
}

// A plain join with "/" and no normalising, so "a/b" gives <path>/a/b.
std::string TempDir::operator/(std::string_view relative) const { return path_ + "/" + std::string(relative); }

void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Checked after the write, so a file that could not be opened is reported as well.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

ScopedEnv::ScopedEnv(std::string name, const char* value) : name_(std::move(name)) {
    const char* old = std::getenv(name_.c_str());
    hadValue_ = old != nullptr;
    // The old value is copied now, since the pointer from getenv may not survive the setenv below.
    if (old) oldValue_ = old;
    if (value) ::setenv(name_.c_str(), value, 1);
    else ::unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
    if (hadValue_) ::setenv(name_.c_str(), oldValue_.c_str(), 1);
    else ::unsetenv(name_.c_str());
}

}  // namespace fendaro::test
