#include "Plugins/update/ArchiveInstaller.h"

#include "platform/archive/ZipReader.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/FolderExchange.h"
#include "platform/foundation/JsonReading.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sys/statvfs.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace update {

namespace {

constexpr std::size_t kReadBufferBytes = 256 * 1024;
constexpr unsigned kMaxExtractionThreads = 16;
// Unlinking waits on the device far more than on a core.
constexpr unsigned kMinRemovalThreads = 8;

struct Entry {
    std::string name;  // as the archive spells it, for the log
    platform::archive::ZipEntryPosition position;
    fs::path relativePath;  // below the destination; empty for the destination itself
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
std::optional<fs::path> relativePathOf(std::string name) {
    // A NUL would end the path at the system call: "x/\0y" names the folder itself.
    if (name.find('\0') != std::string::npos || !platform::decodeUtf8(name)) return std::nullopt;
    std::replace(name.begin(), name.end(), '\\', '/');
    fs::path relative;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = std::min(name.find('/', start), name.size());
        std::string component = name.substr(start, end - start);
        if (component == "..") return std::nullopt;
        if (!component.empty() && component != ".") relative /= component;
        start = end + 1;
    }
    return relative;
}

std::optional<std::vector<Entry>> refuse(std::string* cause, const std::string& text) {
    fail(cause, text);
    return std::nullopt;
}

std::size_t depthOf(const fs::path& relative) {
    return static_cast<std::size_t>(std::distance(relative.begin(), relative.end()));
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
    bool folder = false;   // made, or found, as a folder for the archive
    Entry* file = nullptr;  // the entry written at this path
    PathNode& child(const std::string& name) {
        auto& node = children[name];
        if (!node) node = std::make_unique<PathNode>();
        return *node;
    }
};

// Removes whatever stands at the path below the destination, a folder with
// everything in it; a symbolic link is removed itself, never followed.
bool removeExisting(const fs::path& target, std::string* cause) {
    std::error_code error;
    fs::remove_all(target, error);
    return !error || fail(cause, "cannot remove " + target.string() + ": " + error.message());
}

// Makes folders below `root` along the archive's paths. Whatever stands where a
// folder belongs and is none (in the staging copy, a hard link of an old file or
// a link) is removed first, so nothing is ever written outside `root`.
class FolderMaker {
public:
    explicit FolderMaker(fs::path root) : root_(std::move(root)) {}

    PathNode* make(const fs::path& relative, const Entry& entry, std::string* cause) {
        PathNode* node = &top_;
        fs::path target = root_;
        for (const auto& name : relative) {
            node = &node->child(name.string());
            target /= name;
            if (node->folder) continue;
            if (node->file) return refuseFolder(entry, cause);
            std::error_code error;
            auto type = fs::symlink_status(target, error).type();
            if (type != fs::file_type::directory) {
                if (type != fs::file_type::not_found && !removeExisting(target, cause)) return nullptr;
                if (!fs::create_directory(target, error) && error) {
                    fail(cause, entryText(entry.name) + ": cannot make the folder " + target.string() + ": " + error.message());
                    return nullptr;
                }
            }
            node->folder = true;
        }
        return node;
    }

private:
    static PathNode* refuseFolder(const Entry& entry, std::string* cause) {
        fail(cause, entryText(entry.name) + ": a file of the archive stands where it needs a folder");
        return nullptr;
    }

    fs::path root_;
    PathNode top_;
};

// Folders are made and replaced files unlinked one entry after the other, in
// the archive's order, so that the entries' data can then be written in any order.
bool prepareEntries(std::vector<Entry>& entries, const fs::path& folder, std::string* cause) {
    FolderMaker folders(folder);
    for (auto& entry : entries) {
        if (entry.folder) {
            if (!folders.make(entry.relativePath, entry, cause)) return false;
            continue;
        }
        if (entry.relativePath.empty()) return fail(cause, entryText(entry.name) + ": a file named like the folder itself");
        PathNode* parent = folders.make(entry.relativePath.parent_path(), entry, cause);
        if (!parent) return false;
        PathNode& node = parent->child(entry.relativePath.filename().string());
        if (node.folder) return fail(cause, entryText(entry.name) + ": a file where the archive has a folder");
        if (node.file) {
            node.file->write = false;
            node.file = &entry;
            continue;
        }
        node.file = &entry;
        std::error_code error;
        fs::path target = folder / entry.relativePath;
        if (fs::symlink_status(target, error).type() != fs::file_type::not_found && !removeExisting(target, cause))
            return false;
    }
    return true;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Inflates the entry into `out` (or only checks it); true when every byte came,
// every byte was written and the checksum matches.
bool copyEntry(platform::archive::ZipReader& zip, const Entry& entry, std::FILE* out, std::vector<char>& buffer,
               std::string* cause) {
    using Outcome = platform::archive::ZipInflation::Outcome;
    int writeError = 0;
    auto inflation = zip.inflate(entry.position, buffer, [&](const char* bytes, std::size_t count) {
        if (!out || std::fwrite(bytes, 1, count, out) == count) return true;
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
    std::unique_ptr<std::FILE, FileCloser> out;
    if (entry.write) {
        // "x": the name was unlinked before, so this makes a new file and never
        // follows a link that something else put there.
        out.reset(std::fopen((folder / entry.relativePath).c_str(), "wbx"));
        if (!out) return fail(cause, entryText(entry.name) + ": cannot create the file: " + systemError(errno));
    }
    if (!copyEntry(zip, entry, out.get(), buffer, cause)) return false;
    return !out || std::fclose(out.release()) == 0 ||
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
bool writeEntries(const std::string& archivePath, const std::vector<Entry>& entries, const fs::path& folder,
                  unsigned threads, std::string* cause) {
    std::vector<const Entry*> files;
    for (const auto& entry : entries)
        if (!entry.folder) files.push_back(&entry);
    std::stable_sort(files.begin(), files.end(), [](const Entry* a, const Entry* b) { return a->size > b->size; });
    std::atomic<std::size_t> next{0};
    FirstFailure failure;
    auto work = [&] {
        auto zip = platform::archive::ZipReader::open(archivePath);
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

// Past a file-size limit the kernel ends the process with SIGXFSZ unless it is
// ignored; ignored, the write fails with EFBIG and the install fails as on a full disk.
void ignoreFileSizeSignal() {
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGXFSZ, SIG_IGN); });
}

bool extractInto(const std::string& archivePath, const fs::path& folder, unsigned threads,
                 std::vector<Entry>& entries, const ArchiveLimits& limits, std::string* cause) {
    ignoreFileSizeSignal();
    return roomFor(entries, folder, limits, cause) && prepareEntries(entries, folder, cause) &&
           writeEntries(archivePath, entries, folder, threads, cause);
}

std::optional<std::vector<Entry>> readArchive(const std::string& archivePath, const ArchiveLimits& limits,
                                              std::string* cause) {
    auto zip = platform::archive::ZipReader::open(archivePath);
    if (!zip) return refuse(cause, "not a zip archive");
    return readEntries(*zip, limits, cause);
}

// Hard links of everything in `from`, except the files that the archive
// replaces anyway.
bool cloneFolder(const fs::path& from, const fs::path& to, const fs::path& relative,
                 const std::set<fs::path>& replaced) {
    std::error_code error;
    if (!fs::create_directory(to / relative, error) && error) return false;
    for (fs::directory_iterator it(from / relative, error), end; it != end; it.increment(error)) {
        if (error) return false;
        fs::path child = relative / it->path().filename();
        auto type = it->symlink_status(error).type();
        if (type == fs::file_type::directory) {
            if (!cloneFolder(from, to, child, replaced)) return false;
        } else if (!replaced.count(child)) {
            fs::create_hard_link(from / child, to / child, error);
            if (error) return false;
        }
    }
    return !error;
}

bool stageUpdate(const std::string& archivePath, const fs::path& live, bool liveExists, const fs::path& staging,
                 unsigned threads, const ArchiveLimits& limits, std::string* cause) {
    auto entries = readArchive(archivePath, limits, cause);
    if (!entries) return false;
    std::set<fs::path> replaced;
    for (const auto& entry : *entries)
        if (!entry.folder) replaced.insert(entry.relativePath);
    std::error_code error;
    bool cloned = liveExists ? cloneFolder(live, staging, {}, replaced) : fs::create_directories(staging, error);
    if (!cloned) return fail(cause, "cannot clone " + live.string() + " into " + staging.string());
    return extractInto(archivePath, staging, threads, *entries, limits, cause);
}

// Removes the folder with everything in it, its files unlinked on several threads.
bool removeTree(const fs::path& folder, unsigned threads) {
    std::error_code error;
    if (!fs::exists(fs::symlink_status(folder, error))) return true;
    std::vector<fs::path> files;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (!it->is_directory(error) || it->is_symlink(error)) files.push_back(it->path());
    std::atomic<std::size_t> next{0};
    onThreads(std::max(threads, kMinRemovalThreads), [&] {
        std::error_code ignored;
        for (std::size_t index = next++; index < files.size(); index = next++) fs::remove(files[index], ignored);
    });
    fs::remove_all(folder, error);
    return !error;
}

}  // namespace

unsigned defaultExtractionThreads() { return std::max(1u, std::thread::hardware_concurrency()); }

bool extractArchive(const std::string& archivePath, const std::string& folder, unsigned threads,
                    const ArchiveLimits& limits, std::string* cause) {
    auto entries = readArchive(archivePath, limits, cause);
    return entries && extractInto(archivePath, folder, threads, *entries, limits, cause);
}

std::string stagingFolderFor(const std::string& liveFolder) {
    fs::path live = fs::path(liveFolder).lexically_normal();
    if (!live.has_filename()) live = live.parent_path();
    return live.string() + ".staging";
}

bool installArchive(const std::string& archivePath, const std::string& liveFolder, unsigned threads,
                    const ArchiveLimits& limits, std::string* cause) {
    fs::path staging = stagingFolderFor(liveFolder);
    if (!removeTree(staging, threads)) return fail(cause, "cannot remove the leftover " + staging.string());
    std::error_code error;
    bool liveExists = fs::is_directory(liveFolder, error);
    bool installed = stageUpdate(archivePath, liveFolder, liveExists, staging, threads, limits, cause) &&
                     (liveExists ? platform::files::exchangePaths(liveFolder, staging, cause)
                                 : platform::files::moveNoReplace(staging, liveFolder, cause));
    removeTree(staging, threads);
    return installed;
}

}  // namespace update
