#include "platform/content/ArchiveInstaller.h"

#include "platform/content/DeleteList.h"
#include "platform/content/WorkList.h"
#include "platform/archive/ZipReader.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/FolderExchange.h"
#include "platform/foundation/JsonReading.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace platform::content {

namespace {

constexpr std::size_t kReadBufferBytes = 256 * 1024;
constexpr unsigned kMaxExtractionThreads = 16;
// Making, linking and unlinking names wait on the file system far more than on
// a core.
constexpr unsigned kMinFolderWorkThreads = 8;

struct Entry {
    std::string name;  // as the archive spells it, for the log
    platform::archive::ZipEntryPosition position;
    // Below the destination, its names joined by "/" (a plain text: a path
    // object keeps each of its names apart, several times the memory); empty
    // for the destination itself.
    std::string relativePath;
    bool folder = false;
    std::uint64_t size = 0;
    bool write = true;  // false: a later entry of the same name replaces it; only checked
};

bool fail(std::string* cause, const std::string& text) {
    if (cause) *cause = text;
    return false;
}

// The first failure of several threads is the one reported.
class FirstFailure {
public:
    void set(const std::string& text) {
        std::lock_guard lock(mutex_);
        if (!failed_) cause_ = text;
        failed_ = true;
    }
    bool failed() const { return failed_; }
    bool report(std::string* cause) const { return !failed_ || fail(cause, cause_); }

private:
    std::mutex mutex_;
    std::atomic<bool> failed_{false};
    std::string cause_;
};

std::string entryText(const std::string& name) { return "entry \"" + name + "\""; }
std::string systemError(int code) { return std::strerror(code); }

// The entry's name as a path below the destination, or nothing when the entry
// is to be passed over.
std::optional<std::string> relativePathOf(std::string name) {
    // A NUL would end the path at the system call: "x/\0y" names the folder itself.
    if (name.find('\0') != std::string::npos || !platform::decodeUtf8(name)) return std::nullopt;
    std::replace(name.begin(), name.end(), '\\', '/');
    std::string relative;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = std::min(name.find('/', start), name.size());
        std::string_view component(name.data() + start, end - start);
        if (component == "..") return std::nullopt;
        if (!component.empty() && component != ".") {
            if (!relative.empty()) relative += '/';
            relative += component;
        }
        start = end + 1;
    }
    return relative;
}

// The names of a relative path, each in turn.
template <class Visit>
void forEachComponent(std::string_view relative, const Visit& visit) {
    for (std::size_t start = 0; start < relative.size();) {
        std::size_t end = std::min(relative.find('/', start), relative.size());
        visit(relative.substr(start, end - start));
        start = end + 1;
    }
}

std::optional<std::vector<Entry>> refuse(std::string* cause, const std::string& text) {
    fail(cause, text);
    return std::nullopt;
}

std::size_t depthOf(const std::string& relative) {
    return relative.empty() ? 0 : static_cast<std::size_t>(std::count(relative.begin(), relative.end(), '/')) + 1;
}

// The archive's entries in the order of its central directory; nothing when the
// file is no archive, its directory is damaged or it goes over a limit. Sizes
// are those the directory declares: the reader never inflates an entry past its
// declared size, so their sum bounds what unpacking writes.
// Checks one directory record against the limits and adds it; false, with the
// cause, when it goes over one.
bool addEntry(platform::archive::ZipEntryInfo&& info, const ArchiveLimits& limits, std::vector<Entry>& entries,
              std::uint64_t& unpacked, std::string* cause) {
    std::string& text = info.name;
    if (text.size() > limits.maxNameBytes)
        return fail(cause, entryText(text.substr(0, 64) + "...") + ": a name of " + std::to_string(text.size()) +
                               " bytes, more than " + std::to_string(limits.maxNameBytes));
    auto relative = relativePathOf(text);
    if (!relative) return true;
    if (depthOf(*relative) > limits.maxDepth)
        return fail(cause, entryText(text) + ": more than " + std::to_string(limits.maxDepth) + " names deep");
    Entry entry;
    entry.position = info.position;
    entry.folder = !text.empty() && (text.back() == '/' || text.back() == '\\');
    entry.size = entry.folder ? 0 : info.uncompressedSize;
    if (entry.size > limits.maxUnpackedBytes - unpacked)
        return fail(cause, "more than " + std::to_string(limits.maxUnpackedBytes) + " bytes unpacked, reached at " +
                               entryText(text));
    unpacked += entry.size;
    entry.name = std::move(text);
    entry.relativePath = std::move(*relative);
    entries.push_back(std::move(entry));
    return true;
}

// The archive's entries in the order of its central directory; nothing when the
// file is no archive, its directory is damaged or it goes over a limit. Sizes
// are those the directory declares: the reader never inflates an entry past its
// declared size, so their sum bounds what unpacking writes.
std::optional<std::vector<Entry>> readEntries(platform::archive::ZipReader& zip, const ArchiveLimits& limits,
                                              std::string* cause) {
    std::vector<Entry> entries;
    std::uint64_t records = 0, unpacked = 0;
    bool withinLimits = true;
    auto walk = zip.forEachEntry([&](platform::archive::ZipEntryInfo&& info) {
        if (++records > limits.maxEntries)
            withinLimits = fail(cause, "more than " + std::to_string(limits.maxEntries) + " entries");
        else
            withinLimits = addEntry(std::move(info), limits, entries, unpacked, cause);
        return withinLimits;
    });
    if (!withinLimits) return std::nullopt;
    if (walk == platform::archive::ZipWalk::damaged) return refuse(cause, "the archive's directory is damaged");
    return entries;
}

std::uint64_t unpackedBytes(const std::vector<Entry>& entries) {
    std::uint64_t total = 0;
    for (const auto& entry : entries) total += entry.size;
    return total;
}

bool roomFor(const std::vector<Entry>& entries, const fs::path& folder, const ArchiveLimits& limits,
             std::string* cause) {
    struct statvfs space {};
    if (::statvfs(folder.c_str(), &space) != 0)
        return fail(cause, "cannot read the free space of " + folder.string() + ": " + systemError(errno));
    std::uint64_t available = std::uint64_t{space.f_bavail} * space.f_frsize;
    std::uint64_t needed = unpackedBytes(entries);
    if (needed <= available && available - needed >= limits.keepFreeBytes) return true;
    return fail(cause, std::to_string(needed) + " bytes to unpack, " + std::to_string(available) + " free in " +
                           folder.string() + ", " + std::to_string(limits.keepFreeBytes) + " of them to stay free");
}

// Every path the archive names, as a tree of names, so that the bookkeeping
// grows with the length of the names rather than with the square of their depth.
struct PathNode {
    std::map<std::string, std::unique_ptr<PathNode>> children;
    bool folder = false;    // a folder for the archive
    Entry* file = nullptr;  // the entry written at this path
    PathNode& child(const std::string& name) {
        auto& node = children[name];
        if (!node) node = std::make_unique<PathNode>();
        return *node;
    }
    const PathNode* find(const char* name) const {
        auto found = children.find(name);
        return found == children.end() ? nullptr : found->second.get();
    }
};

// The archive's paths in its order: a later file of the same name replaces an
// earlier one, which is then only checked; a path named both as a file and as
// a folder fails.
bool buildNameTree(std::vector<Entry>& entries, PathNode& root, std::string* cause) {
    for (auto& entry : entries) {
        if (!entry.folder && entry.relativePath.empty())
            return fail(cause, entryText(entry.name) + ": a file named like the folder itself");
        std::string_view path = entry.relativePath;
        std::size_t split = entry.folder ? path.size() : path.rfind('/');
        std::string_view folders = split == std::string_view::npos ? std::string_view() : path.substr(0, split);
        PathNode* node = &root;
        bool clash = false;
        forEachComponent(folders, [&](std::string_view name) {
            if (clash) return;
            node = &node->child(std::string(name));
            clash = node->file != nullptr;
            node->folder = true;
        });
        if (clash) return fail(cause, entryText(entry.name) + ": a file of the archive stands where it needs a folder");
        if (entry.folder) continue;
        PathNode& leaf = node->child(std::string(split == std::string_view::npos ? path : path.substr(split + 1)));
        if (leaf.folder) return fail(cause, entryText(entry.name) + ": a file where the archive has a folder");
        if (leaf.file) leaf.file->write = false;
        leaf.file = &entry;
    }
    return true;
}

// Removes whatever stands at the path, a folder with everything in it; a
// symbolic link is removed itself, never followed.
bool removeExisting(const fs::path& target, std::string* cause) {
    std::error_code error;
    fs::remove_all(target, error);
    return !error || fail(cause, "cannot remove " + target.string() + ": " + error.message());
}

// Makes the archive's folders in a folder that may hold anything: whatever
// stands where a folder belongs and is none (a file, a link) is removed first,
// and so is whatever stands where a file goes, so that nothing is ever written
// outside the folder.
bool prepareInPlace(const fs::path& folder, const PathNode& node, std::string* cause) {
    for (const auto& [name, child] : node.children) {
        fs::path target = folder / name;
        std::error_code error;
        auto type = fs::symlink_status(target, error).type();
        bool replace = child->file ? type != fs::file_type::not_found
                                   : type != fs::file_type::directory && type != fs::file_type::not_found;
        if (replace && !removeExisting(target, cause)) return false;
        if (child->file) continue;
        if (type != fs::file_type::directory && !fs::create_directory(target, error) && error)
            return fail(cause, "cannot make the folder " + target.string() + ": " + error.message());
        if (!prepareInPlace(target, *child, cause)) return false;
    }
    return true;
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd& operator=(Fd&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

int openFolder(const fs::path& path) { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); }

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

// A folder itself, never one that a symbolic link points at.
bool isFolder(DIR* dir, const dirent& item) {
    if (item.d_type != DT_UNKNOWN) return item.d_type == DT_DIR;
    struct stat info {};
    return ::fstatat(::dirfd(dir), item.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

bool isDotOrDotDot(const char* name) { return name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2])); }

// The names of a folder, other than "." and "..", one at a time.
template <class Visit>
bool forEachName(DIR* dir, const Visit& visit) {
    errno = 0;
    while (const dirent* item = ::readdir(dir)) {
        if (!isDotOrDotDot(item->d_name) && !visit(*item)) return false;
        errno = 0;
    }
    return errno == 0;
}

// Writes all of the bytes, however many calls it takes; false with errno set.
bool writeAll(int fd, const char* bytes, std::size_t count) {
    while (count > 0) {
        ssize_t written = ::write(fd, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

// Copies a file of the package as it is: a symbolic link as a link, a regular
// file byte for byte; anything else (a socket, a device) cannot be copied.
bool copyFileAt(int sourceFolder, const char* name, int targetFolder) {
    struct stat info {};
    if (::fstatat(sourceFolder, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISLNK(info.st_mode)) {
        std::string target(static_cast<std::size_t>(info.st_size) + 1, '\0');
        ssize_t length = ::readlinkat(sourceFolder, name, target.data(), target.size());
        if (length < 0 || static_cast<std::size_t>(length) >= target.size()) return false;
        target.resize(static_cast<std::size_t>(length));
        return ::symlinkat(target.c_str(), targetFolder, name) == 0;
    }
    if (!S_ISREG(info.st_mode)) {
        errno = EINVAL;
        return false;
    }
    Fd in(::openat(sourceFolder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.get() < 0) return false;
    Fd out(::openat(targetFolder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 07777));
    if (out.get() < 0) return false;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        ssize_t count = ::read(in.get(), buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return false;
        if (count == 0) return ::close(out.release()) == 0;
        if (!writeAll(out.get(), buffer.data(), static_cast<std::size_t>(count))) return false;
    }
}

// One folder of the staging copy, below both roots.
struct StageTask {
    fs::path relative;
    const PathNode* archive = nullptr;  // the archive's names below it; none when it names nothing there
    bool live = false;                  // the source folder has it
};

// Puts the staging copy's folders together, on several threads at once: the
// source folder's files hard-linked (copied, when the source is the package,
// which the cache must never share a file with), except those that the archive
// replaces; the source's subfolders, except where the archive puts a file; and
// the archive's folders. Only the archive's files are missing afterwards, and no
// name stands where one of them goes, so nothing is ever written through a link.
class Stager {
public:
    Stager(fs::path source, fs::path staging, bool copyFiles)
        : source_(std::move(source)), staging_(std::move(staging)), copyFiles_(copyFiles) {}

    bool run(const PathNode& archive, bool sourceExists, unsigned threads, std::string* cause) {
        WorkList<StageTask> work({{fs::path(), &archive, sourceExists}});
        work.run(threads, [&](StageTask& task) {
            if (!failure_.failed()) stage(task, work);
        });
        return failure_.report(cause);
    }

private:
    void stage(const StageTask& task, WorkList<StageTask>& work) {
        fs::path target = staging_ / task.relative;
        Fd folder(openFolder(target));
        if (folder.get() < 0) return failure_.set("cannot open " + target.string() + ": " + systemError(errno));
        if (task.live && !cloneLive(task, folder.get(), work)) return;
        if (task.archive) makeArchiveFolders(task, folder.get(), work);
    }

    bool cloneLive(const StageTask& task, int target, WorkList<StageTask>& work) {
        fs::path source = source_ / task.relative;
        Fd sourceFd(openFolder(source));
        Dir dir(sourceFd.get() < 0 ? nullptr : ::fdopendir(sourceFd.get()));
        if (!dir) return failed("cannot read " + source.string());
        sourceFd.release();
        bool read = forEachName(dir.get(), [&](const dirent& item) {
            const PathNode* named = task.archive ? task.archive->find(item.d_name) : nullptr;
            if (named && named->file) return true;  // the archive's file replaces it
            if (isFolder(dir.get(), item)) {
                if (::mkdirat(target, item.d_name, 0777) != 0) return failed("cannot make", task, item.d_name);
                work.add({task.relative / item.d_name, named, true});
            } else if (!named && !cloneFile(::dirfd(dir.get()), item.d_name, target)) {
                return failed(copyFiles_ ? "cannot copy" : "cannot link", task, item.d_name);
            }
            return true;
        });
        return read || failed("cannot read " + source.string());
    }

    bool cloneFile(int sourceFolder, const char* name, int targetFolder) const {
        if (!copyFiles_) return ::linkat(sourceFolder, name, targetFolder, name, 0) == 0;
        return copyFileAt(sourceFolder, name, targetFolder);
    }

    // Folders of the archive that the live folder did not have as folders.
    void makeArchiveFolders(const StageTask& task, int target, WorkList<StageTask>& work) {
        for (const auto& [name, child] : task.archive->children) {
            if (!child->folder) continue;
            if (::mkdirat(target, name.c_str(), 0777) == 0) {
                work.add({task.relative / name, child.get(), false});
            } else if (errno != EEXIST) {
                failed("cannot make", task, name.c_str());
                return;
            }
        }
    }

    bool failed(const std::string& text) {
        failure_.set(text + ": " + systemError(errno));
        return false;
    }
    bool failed(const char* what, const StageTask& task, const char* name) {
        return failed(std::string(what) + " " + (staging_ / task.relative / name).string());
    }

    fs::path source_, staging_;
    bool copyFiles_;
    FirstFailure failure_;
};

// Inflates the entry into `out` (or, when it is -1, only checks it); true when
// every byte came, every byte was written and the checksum matches.
bool copyEntry(platform::archive::ZipReader& zip, const Entry& entry, int out, std::vector<char>& buffer,
               std::string* cause) {
    using Outcome = platform::archive::ZipInflation::Outcome;
    int writeError = 0;
    auto inflation = zip.inflate(entry.position, buffer, [&](const char* bytes, std::size_t count) {
        if (out < 0 || writeAll(out, bytes, count)) return true;
        writeError = errno;
        return false;
    });
    switch (inflation.outcome) {
    case Outcome::cannotOpen: return fail(cause, entryText(entry.name) + ": cannot be opened");
    case Outcome::damagedData:
        return fail(cause, entryText(entry.name) + ": damaged data (minizip error " +
                               std::to_string(inflation.readError) + ")");
    case Outcome::stopped: return fail(cause, entryText(entry.name) + ": cannot write: " + systemError(writeError));
    case Outcome::checksumMismatch:
        if (inflation.bytes == entry.size) return fail(cause, entryText(entry.name) + ": the checksum does not match");
        break;
    case Outcome::whole: break;
    }
    return inflation.bytes == entry.size ||
           fail(cause, entryText(entry.name) + ": " + std::to_string(inflation.bytes) + " bytes instead of " +
                           std::to_string(entry.size));
}

bool extractEntry(platform::archive::ZipReader& zip, const Entry& entry, const fs::path& folder,
                  std::vector<char>& buffer, std::string* cause) {
    Fd out(-1);
    if (entry.write) {
        // O_EXCL: the name was unlinked before, so this makes a new file and
        // never follows a link that something else put there.
        out = Fd(::open((folder / entry.relativePath).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (out.get() < 0) return fail(cause, entryText(entry.name) + ": cannot create the file: " + systemError(errno));
    }
    if (!copyEntry(zip, entry, out.get(), buffer, cause)) return false;
    return out.get() < 0 || ::close(out.release()) == 0 ||
           fail(cause, entryText(entry.name) + ": cannot write: " + systemError(errno));
}

// Runs `work` on `count` threads, this one included, and waits for them all.
void onThreads(unsigned count, const std::function<void()>& work) {
    std::vector<std::thread> workers;
    for (unsigned i = 1; i < count; ++i) workers.emplace_back(work);
    work();
    for (auto& worker : workers) worker.join();
}

// Each thread reads through a handle of its own; the biggest entries go first
// so that the threads finish together.
bool writeEntries(const platform::archive::ZipReader& archive, const std::vector<Entry>& entries,
                  const fs::path& folder, unsigned threads, std::string* cause) {
    std::vector<const Entry*> files;
    for (const auto& entry : entries)
        if (!entry.folder) files.push_back(&entry);
    std::stable_sort(files.begin(), files.end(), [](const Entry* a, const Entry* b) { return a->size > b->size; });
    std::atomic<std::size_t> next{0};
    FirstFailure failure;
    auto work = [&] {
        auto zip = archive.another();
        if (!zip) return failure.set("the archive cannot be opened again");
        std::vector<char> buffer(kReadBufferBytes);
        std::string entryCause;
        for (std::size_t index = next++; index < files.size() && !failure.failed(); index = next++)
            if (!extractEntry(*zip, *files[index], folder, buffer, &entryCause)) failure.set(entryCause);
    };
    unsigned count = std::clamp<unsigned>(threads, 1, kMaxExtractionThreads);
    onThreads(static_cast<unsigned>(std::min<std::size_t>(count, std::max<std::size_t>(files.size(), 1))), work);
    return failure.report(cause);
}

// An archive read and checked, ready to unpack.
struct CheckedArchive {
    std::unique_ptr<platform::archive::ZipReader> zip;
    std::vector<Entry> entries;
    PathNode names;  // points into `entries`
};

std::unique_ptr<CheckedArchive> readArchive(const std::string& archivePath, const ArchiveLimits& limits,
                                            std::string* cause) {
    auto archive = std::make_unique<CheckedArchive>();
    archive->zip = platform::archive::ZipReader::open(archivePath);
    if (!archive->zip) {
        fail(cause, "not a zip archive");
        return nullptr;
    }
    auto entries = readEntries(*archive->zip, limits, cause);
    if (!entries) return nullptr;
    archive->entries = std::move(*entries);
    if (!buildNameTree(archive->entries, archive->names, cause)) return nullptr;
    return archive;
}

unsigned folderWorkThreads(unsigned threads) { return std::max(threads, kMinFolderWorkThreads); }

// Where the staging copy starts from: the live folder, or the package when
// there is no live folder, or nothing.
struct StagingSource {
    fs::path folder;
    bool exists = false;
    bool isPackage = false;
};

StagingSource stagingSourceFor(const std::string& liveFolder, const InstallSteps& steps) {
    std::error_code error;
    if (fs::is_directory(liveFolder, error)) return {liveFolder, true, false};
    if (!steps.packagedFolder.empty() && fs::is_directory(steps.packagedFolder, error))
        return {steps.packagedFolder, true, true};
    return {};
}

bool stageUpdate(const std::string& archivePath, const StagingSource& source, const fs::path& staging,
                 unsigned threads, const ArchiveLimits& limits, const InstallSteps& steps, std::string* cause) {
    auto archive = readArchive(archivePath, limits, cause);
    if (!archive) return false;
    std::error_code error;
    fs::create_directories(staging, error);
    if (error) return fail(cause, "cannot make " + staging.string() + ": " + error.message());
    bool staged = roomFor(archive->entries, staging, limits, cause) &&
                  Stager(source.folder, staging, source.isPackage)
                      .run(archive->names, source.exists, folderWorkThreads(threads), cause) &&
                  writeEntries(*archive->zip, archive->entries, staging, threads, cause);
    if (staged && steps.applyDeleteList) applyDeleteList(staging.string());
    return staged;
}

// Removes the folder with everything in it: its folders are read and their
// files unlinked on several threads, then the emptied folders go, the deepest
// first. A symbolic link in its place is removed itself.
bool removeTree(const fs::path& folder, unsigned threads) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) return errno == ENOENT;
    if (!S_ISDIR(info.st_mode)) return ::unlink(folder.c_str()) == 0;
    std::mutex foldersMutex;
    std::vector<fs::path> folders{folder};  // each after the folder holding it
    WorkList<fs::path> work({folder});
    work.run(folderWorkThreads(threads), [&](fs::path& current) {
        Fd fd(openFolder(current));
        Dir dir(fd.get() < 0 ? nullptr : ::fdopendir(fd.get()));
        if (!dir) return;
        fd.release();
        forEachName(dir.get(), [&](const dirent& item) {
            if (!isFolder(dir.get(), item)) {
                ::unlinkat(::dirfd(dir.get()), item.d_name, 0);
                return true;
            }
            fs::path child = current / item.d_name;
            {
                std::lock_guard lock(foldersMutex);
                folders.push_back(child);
            }
            work.add(std::move(child));
            return true;
        });
    });
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) ::rmdir(it->c_str());
    std::error_code error;
    fs::remove_all(folder, error);  // whatever the walk could not take
    return !error && !fs::exists(fs::symlink_status(folder, error));
}

}  // namespace

unsigned defaultExtractionThreads() { return std::max(1u, std::thread::hardware_concurrency()); }

bool extractArchive(const std::string& archivePath, const std::string& folder, unsigned threads,
                    const ArchiveLimits& limits, std::string* cause) {
    auto archive = readArchive(archivePath, limits, cause);
    return archive && roomFor(archive->entries, folder, limits, cause) &&
           prepareInPlace(folder, archive->names, cause) &&
           writeEntries(*archive->zip, archive->entries, folder, threads, cause);
}

std::string stagingFolderFor(const std::string& liveFolder) {
    fs::path live = fs::path(liveFolder).lexically_normal();
    if (!live.has_filename()) live = live.parent_path();
    return live.string() + ".staging";
}

bool installArchiveKeepingOld(const std::string& archivePath, const std::string& liveFolder, unsigned threads,
                              const ArchiveLimits& limits, std::string* cause, const InstallSteps& steps) {
    fs::path staging = stagingFolderFor(liveFolder);
    if (!removeTree(staging, threads)) return fail(cause, "cannot remove the leftover " + staging.string());
    StagingSource source = stagingSourceFor(liveFolder, steps);
    bool replacesLive = source.exists && !source.isPackage;
    bool installed = stageUpdate(archivePath, source, staging, threads, limits, steps, cause) &&
                     (replacesLive ? platform::files::exchangePaths(liveFolder, staging, cause)
                                   : platform::files::moveNoReplace(staging, liveFolder, cause));
    if (!installed) removeTree(staging, threads);
    return installed;
}

void removeOldContent(const std::string& liveFolder, unsigned threads) {
    removeTree(stagingFolderFor(liveFolder), threads);
}

bool installArchive(const std::string& archivePath, const std::string& liveFolder, unsigned threads,
                    const ArchiveLimits& limits, std::string* cause, const InstallSteps& steps) {
    bool installed = installArchiveKeepingOld(archivePath, liveFolder, threads, limits, cause, steps);
    removeOldContent(liveFolder, threads);
    return installed;
}

}  // namespace platform::content
