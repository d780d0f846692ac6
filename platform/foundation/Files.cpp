/*
 * Provides file helpers for a POSIX file system: write, read, move and remove. writeAtomically
 * writes a temporary file beside the target, syncs it and renames it over the target, so readers
 * see either the old content or all of the new. moveNoReplace renames without replacing; across
 * file systems it copies under a temporary name and then removes the source. removeBelow walks a
 * relative path one folder descriptor at a time without following links, then removes the named
 * item and everything in it. readAll returns a regular file's bytes.
 */
#include "platform/foundation/Files.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sstream>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace platform::files {

namespace {

bool fail(std::string* error, const std::string& what, const std::string& path, int code) {
    // Produces messages such as "Cannot write <path>: <system message>".
    if (error) *error = what + " " + path + ": " + std::strerror(code);
    return false;
}

// write may take fewer bytes than offered, so the loop advances past what was written; an
// interrupted call is retried.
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

// Syncing the folder makes the rename itself durable. Failures are ignored, and an empty parent
// means the current folder.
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
    // stat follows links, so a link keeps its target's permission bits. The mask drops the
    // file-type bits.
    if (::stat(path.c_str(), &existing) == 0) return existing.st_mode & 07777;
    return 0644;
}

// Owns one descriptor. Move-assignment swaps, so the replaced descriptor is closed when the
// moved-from object dies; at each step of removeBelow's walk, this closes the previous folder.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// A folder below `parent`, never through a symbolic link.
Descriptor openFolderAt(int parent, const char* name) {
    return Descriptor(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Empties the folder and removes it; links inside are removed, never followed.
bool removeTreeAt(int parent, const char* name) {
    // A symbolic link is not a folder here and is unlinked itself. fdopendir takes the dup, so
    // closedir closes only the copy, and `folder` stays open for the unlinks. Names are collected
    // before any removal, so the listing is not changed while it is read. Every child is tried
    // even after one fails.
    struct stat status {};
    if (::fstatat(parent, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (!S_ISDIR(status.st_mode)) return ::unlinkat(parent, name, 0) == 0;
    Descriptor folder = openFolderAt(parent, name);
    if (folder.get() < 0) return false;
    DIR* listing = ::fdopendir(::dup(folder.get()));
    if (!listing) return false;
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(listing)) {
        std::string child = entry->d_name;
        if (child != "." && child != "..") names.push_back(std::move(child));
    }
    ::closedir(listing);
    bool emptied = true;
    for (const auto& child : names) emptied = removeTreeAt(folder.get(), child.c_str()) && emptied;
    return emptied && ::unlinkat(parent, name, AT_REMOVEDIR) == 0;
}

// Splits on '/' and drops empty and "." parts: "a//./b/" gives a and b, and "" gives nothing.
// Because the loop runs while start <= size, the last part is read even without a trailing '/'.
std::vector<std::string> namesOf(const std::string& relative) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = std::min(relative.find('/', start), relative.size());
        std::string name = relative.substr(start, end - start);
        if (!name.empty() && name != ".") names.push_back(std::move(name));
        start = end + 1;
    }
    return names;
}

RemoveOutcome outcome(RemoveOutcome what, std::string* error, const std::string& description) {
    if (error) *error = description;
    return what;
}

}  // namespace

RemoveOutcome removeBelow(const std::string& folder, const std::string& relative, std::string* error) {
    // A ".." anywhere is refused before anything on disk is touched. A leading '/' only adds an
    // empty part, so "/a" still names a below the folder.
    auto names = namesOf(relative);
    for (const auto& name : names)
        if (name == "..") return outcome(RemoveOutcome::leavesTheFolder, error, relative + " leaves " + folder);
    if (names.empty()) return outcome(RemoveOutcome::namesTheFolder, error, relative + " names " + folder + " itself");
    Descriptor parent(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.get() < 0) return outcome(RemoveOutcome::failed, error, "Cannot open " + folder + ": " + std::strerror(errno));
    // Each folder on the way is checked without following links and opened with O_NOFOLLOW. A link
    // found here is reported as leaving the folder, not followed.
    for (std::size_t index = 0; index + 1 < names.size(); ++index) {
        struct stat status {};
        if (::fstatat(parent.get(), names[index].c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return outcome(RemoveOutcome::nothingThere, error, "Nothing at " + relative + " in " + folder);
        if (S_ISLNK(status.st_mode))
            return outcome(RemoveOutcome::leavesTheFolder, error, relative + " goes through a link out of " + folder);
        Descriptor child = openFolderAt(parent.get(), names[index].c_str());
        if (child.get() < 0) return outcome(RemoveOutcome::nothingThere, error, "Nothing at " + relative + " in " + folder);
        parent = std::move(child);
    }
    struct stat status {};
    if (::fstatat(parent.get(), names.back().c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return outcome(RemoveOutcome::nothingThere, error, "Nothing at " + relative + " in " + folder);
    if (!removeTreeAt(parent.get(), names.back().c_str()))
        return outcome(RemoveOutcome::failed, error, "Cannot remove " + relative + " in " + folder + ": " + std::strerror(errno));
    return RemoveOutcome::removed;
}

bool writeAtomically(const std::string& path, std::string_view bytes, std::string* error) {
    fs::path target(path);
    // The temporary file sits in the target's own folder, so the rename stays on one file system.
    std::string temporary = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return fail(error, "Cannot create a temporary file for", path, errno);
    bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    // Saved before fchmod and close can change errno.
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

// Returns nothing for a missing or non-regular file, one that cannot be opened, or a read error;
// an empty file gives an empty string.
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

namespace {

// Across file systems: the copy is made under a temporary name beside `to` and
// renamed into place without replacing, so an item that is at `to`, or comes
// there meanwhile, is never merged into or replaced, and a copy that fails
// part-way leaves nothing behind. The source goes only once the copy is in place.
bool copyThenRemove(const std::string& from, const std::string& to, std::string* error) {
    struct stat existing {};
    // This check gives an early EEXIST; RENAME_NOREPLACE below still catches an item that appears
    // afterwards.
    if (::lstat(to.c_str(), &existing) == 0) return fail(error, "Cannot move " + from + " to", to, EEXIST);
    fs::path target(to);
    std::string temporary = (target.parent_path() / ("." + target.filename().string() + ".moving-XXXXXX")).string();
    if (!::mkdtemp(temporary.data())) return fail(error, "Cannot make a temporary folder for", to, errno);
    std::string copy = temporary + "/item";
    std::error_code code;
    // copy_symlinks copies links as links instead of what they point to.
    fs::copy(from, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks, code);
    bool placed = !code && ::renameat2(AT_FDCWD, copy.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
    int placeError = code ? code.value() : errno;
    std::error_code ignored;
    // The temporary folder goes whether or not the copy was placed; after a successful rename it
    // is already empty.
    fs::remove_all(temporary, ignored);
    if (!placed) return fail(error, "Cannot copy " + from + " to", to, placeError);
    fs::remove_all(from, code);
    if (code) {
        if (error) *error = "Copied " + from + " to " + to + " but cannot remove the source: " + code.message();
        return false;
    }
    return true;
}

}  // namespace

bool moveNoReplace(const std::string& from, const std::string& to, std::string* error) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    int code = errno;
    // EXDEV means the two paths are on different file systems, the one case handled by copying.
    if (code != EXDEV) return fail(error, "Cannot move " + from + " to", to, code);
    return copyThenRemove(from, to, error);
}

}  // namespace platform::files
