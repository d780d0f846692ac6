#include "platform/foundation/Files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform::files {

namespace {

bool fail(std::string* error, const std::string& what, const std::string& path, int code) {
    if (error) *error = what + " " + path + ": " + std::strerror(code);
    return false;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

void syncFolderOf(const std::string& path) {
    std::string folder = fs::path(path).parent_path().string();
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A replaced file keeps its permissions; a new one gets the usual 0644 rather
// than the 0600 of a temporary file.
mode_t modeFor(const std::string& path) {
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0) return existing.st_mode & 07777;
    return 0644;
}

}  // namespace

bool writeAtomically(const std::string& path, std::string_view bytes, std::string* error) {
    fs::path target(path);
    std::string temporary = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return fail(error, "Cannot create a temporary file for", path, errno);
    bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    int writeError = errno;
    ::fchmod(fd, modeFor(path));
    ::close(fd);
    if (!written) {
        ::unlink(temporary.c_str());
        return fail(error, "Cannot write", path, writeError);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        int renameError = errno;
        ::unlink(temporary.c_str());
        return fail(error, "Cannot replace", path, renameError);
    }
    syncFolderOf(path);
    return true;
}

std::optional<std::string> readAll(const std::string& path) {
    std::error_code code;
    if (!fs::is_regular_file(path, code)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return content.str();
}

bool moveNoReplace(const std::string& from, const std::string& to, std::string* error) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    int code = errno;
    if (code != EXDEV) return fail(error, "Cannot move " + from + " to", to, code);
    std::error_code copyError;
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, copyError);
    if (copyError) {
        if (error) *error = "Cannot copy " + from + " to " + to + ": " + copyError.message();
        return false;
    }
    fs::remove_all(from, copyError);
    if (copyError) {
        if (error) *error = "Copied " + from + " to " + to + " but cannot remove the source: " + copyError.message();
        return false;
    }
    return true;
}

}  // namespace platform::files
