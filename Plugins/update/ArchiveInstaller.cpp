#include "Plugins/update/ArchiveInstaller.h"

#include "platform/archive/ZipReader.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/FolderExchange.h"
#include "platform/foundation/JsonReading.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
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
    platform::archive::ZipEntryPosition position;
    fs::path relativePath;  // below the destination; empty for the destination itself
    bool folder = false;
    std::uint64_t size = 0;
    bool write = true;  // false: a later entry of the same name replaces it; only checked
};

using platform::archive::ZipReader;

// The entry's name as a path below the destination, or nothing when the entry
// is to be passed over.
std::optional<fs::path> relativePathOf(std::string name) {
    if (!platform::decodeUtf8(name)) return std::nullopt;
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

// The archive's entries in the order of its central directory; nothing when the
// file is no archive or its directory is damaged.
std::optional<std::vector<Entry>> readEntries(ZipReader& zip) {
    auto stored = zip.entries();
    if (!stored) return std::nullopt;
    std::vector<Entry> entries;
    for (const auto& info : *stored) {
        const std::string& text = info.name;
        auto relative = relativePathOf(text);
        if (!relative) continue;
        Entry entry;
        entry.position = info.position;
        entry.relativePath = *relative;
        entry.folder = !text.empty() && (text.back() == '/' || text.back() == '\\');
        entry.size = info.uncompressedSize;
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Makes the folder and its missing parents below `root`. A file or a symbolic
// link standing where a folder belongs is a failure, so nothing is ever written
// outside `root`.
class FolderMaker {
public:
    explicit FolderMaker(fs::path root) : root_(std::move(root)) {}

    bool make(const fs::path& relative) {
        fs::path partial;
        for (const auto& component : relative) {
            partial /= component;
            if (made_.count(partial)) continue;
            std::error_code error;
            auto status = fs::symlink_status(root_ / partial, error);
            if (status.type() == fs::file_type::not_found) {
                if (!fs::create_directory(root_ / partial, error) && error) return false;
            } else if (status.type() != fs::file_type::directory) {
                return false;
            }
            made_.insert(partial);
        }
        return true;
    }

private:
    fs::path root_;
    std::set<fs::path> made_;
};

// Folders are made and replaced files unlinked one entry after the other, in
// the archive's order, so that the entries' data can then be written in any order.
bool prepareEntries(std::vector<Entry>& entries, const fs::path& folder) {
    FolderMaker folders(folder);
    std::map<fs::path, Entry*> fileEntries;
    for (auto& entry : entries) {
        if (entry.folder) {
            if (!folders.make(entry.relativePath)) return false;
            continue;
        }
        if (entry.relativePath.empty() || !folders.make(entry.relativePath.parent_path())) return false;
        auto [earlier, first] = fileEntries.try_emplace(entry.relativePath, &entry);
        if (!first) {
            earlier->second->write = false;
            earlier->second = &entry;
            continue;
        }
        std::error_code error;
        fs::path target = folder / entry.relativePath;
        auto type = fs::symlink_status(target, error).type();
        if (type == fs::file_type::directory) return false;
        if (type != fs::file_type::not_found && !fs::remove(target, error)) return false;
    }
    return true;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Inflates the entry into its file (or only checks it); true when every byte
// came, the checksum held and every byte was written.
bool extractEntry(ZipReader& zip, const Entry& entry, const fs::path& folder, std::vector<char>& buffer) {
    std::unique_ptr<std::FILE, FileCloser> out;
    if (entry.write) {
        // "x": the name was unlinked before, so this makes a new file and never
        // follows a link that something else put there.
        out.reset(std::fopen((folder / entry.relativePath).c_str(), "wbx"));
        if (!out) return false;
    }
    auto copied = zip.inflate(entry.position, buffer, [&](const char* bytes, std::size_t count) {
        return !out || std::fwrite(bytes, 1, count, out.get()) == count;
    });
    bool closed = !out || std::fclose(out.release()) == 0;
    return copied == entry.size && closed;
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
                  unsigned threads) {
    std::vector<const Entry*> files;
    for (const auto& entry : entries)
        if (!entry.folder) files.push_back(&entry);
    std::stable_sort(files.begin(), files.end(), [](const Entry* a, const Entry* b) { return a->size > b->size; });
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    auto work = [&] {
        auto zip = ZipReader::open(archivePath);
        if (!zip) return failed.store(true);
        std::vector<char> buffer(kReadBufferBytes);
        for (std::size_t index = next++; index < files.size() && !failed; index = next++)
            if (!extractEntry(*zip, *files[index], folder, buffer)) failed = true;
    };
    unsigned count = std::clamp<unsigned>(threads, 1, kMaxExtractionThreads);
    onThreads(static_cast<unsigned>(std::min<std::size_t>(count, std::max<std::size_t>(files.size(), 1))), work);
    return !failed;
}

bool extractInto(const std::string& archivePath, const fs::path& folder, unsigned threads,
                 std::vector<Entry>& entries) {
    return prepareEntries(entries, folder) && writeEntries(archivePath, entries, folder, threads);
}

std::optional<std::vector<Entry>> readArchive(const std::string& archivePath) {
    auto zip = ZipReader::open(archivePath);
    if (!zip) return std::nullopt;
    return readEntries(*zip);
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
                 unsigned threads) {
    auto entries = readArchive(archivePath);
    if (!entries) return false;
    std::set<fs::path> replaced;
    for (const auto& entry : *entries)
        if (!entry.folder) replaced.insert(entry.relativePath);
    std::error_code error;
    bool cloned = liveExists ? cloneFolder(live, staging, {}, replaced) : fs::create_directories(staging, error);
    return cloned && extractInto(archivePath, staging, threads, *entries);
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

bool extractArchive(const std::string& archivePath, const std::string& folder, unsigned threads) {
    auto entries = readArchive(archivePath);
    return entries && extractInto(archivePath, folder, threads, *entries);
}

std::string stagingFolderFor(const std::string& liveFolder) {
    fs::path live = fs::path(liveFolder).lexically_normal();
    if (!live.has_filename()) live = live.parent_path();
    return live.string() + ".staging";
}

bool installArchive(const std::string& archivePath, const std::string& liveFolder, unsigned threads) {
    fs::path staging = stagingFolderFor(liveFolder);
    if (!removeTree(staging, threads)) return false;
    std::error_code error;
    bool liveExists = fs::is_directory(liveFolder, error);
    bool installed = stageUpdate(archivePath, liveFolder, liveExists, staging, threads) &&
                     (liveExists ? platform::files::exchangePaths(liveFolder, staging)
                                 : platform::files::moveNoReplace(staging, liveFolder));
    removeTree(staging, threads);
    return installed;
}

}  // namespace update
