/*
 * Turns a folder tree into zip archive bytes held in memory. readContentTree collects sorted
 * entries with their contents and times. buildZipArchive writes them through minizip into a
 * private temporary file, closes the archive so its central directory is written, and reads the
 * file back whole. Each entry gets a zip time stamp and Unix permission bits, derived from its
 * name and time.
 */
#include "ArchiveBuilder.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace standin {
namespace fs = std::filesystem;

namespace {

// General-purpose flag bit 11 marks entry names as UTF-8. The value 3 in the high byte of
// version-made-by marks the host as Unix, so unzip tools read the permission bits in the upper
// half of external_fa.
constexpr unsigned long kUtf8NamesFlag = 1u << 11;
constexpr unsigned long kMadeByUnix = 3u << 8;

std::string readWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

long modificationTime(const fs::path& path) {
    struct stat info {};
    // Gives 0 when lstat fails, and zipInfoFor turns that into the earliest zip date.
    return ::lstat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_mtime) : 0;
}

zip_fileinfo zipInfoFor(const ArchiveEntry& entry) {
    zip_fileinfo info{};
    std::time_t seconds = entry.modifiedAt;
    std::tm local{};
    // Zip dates cannot go below 1980. A zero time, a failed conversion or a year before 1980
    // (tm_year under 80) falls back to 1 January 1980, 00:00:00. tm_mon stays zero-based, and the
    // year is passed in full.
    if (seconds > 0 && ::localtime_r(&seconds, &local) && local.tm_year >= 80) {
        info.tmz_date = {static_cast<uInt>(local.tm_sec), static_cast<uInt>(local.tm_min),
                         static_cast<uInt>(local.tm_hour), static_cast<uInt>(local.tm_mday),
                         static_cast<uInt>(local.tm_mon), static_cast<uInt>(local.tm_year + 1900)};
    } else {
        info.tmz_date = {0, 0, 0, 1, 0, 1980};
    }
    const bool folder = entry.name.ends_with('/');
    // The Unix mode goes in the upper 16 bits, plus the MS-DOS directory attribute 0x10 for
    // folders: a folder gets 0040755 << 16 | 0x10, a file gets 0100644 << 16.
    const unsigned long mode = folder ? 0040755u : 0100644u;
    info.external_fa = (mode << 16) | (folder ? 0x10u : 0u);
    return info;
}

void addEntry(zipFile zip, const ArchiveEntry& entry) {
    const zip_fileinfo info = zipInfoFor(entry);
    if (zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                Z_DEFAULT_STRATEGY, nullptr, 0, kMadeByUnix, kUtf8NamesFlag,
                                0) != ZIP_OK) {
        throw std::runtime_error("minizip cannot add " + entry.name);
    }
    // Empty contents, as in every folder, skip the write call. The entry is closed even after a
    // failed write, so it is never left open when the exception leaves.
    const bool written = entry.contents.empty() ||
                         zipWriteInFileInZip(zip, entry.contents.data(),
                                             static_cast<unsigned>(entry.contents.size())) == ZIP_OK;
    if (zipCloseFileInZip(zip) != ZIP_OK || !written) {
        throw std::runtime_error("minizip cannot write " + entry.name);
    }
}

// minizip's zip interface writes to a file; the archive is built in a private
// temporary file and read back whole.
class TemporaryFile {
public:
    TemporaryFile() {
        // mkstemp replaces XXXXXX in place and creates the file, so the name is unique. Only the
        // path is kept, because minizip reopens the file by name.
        std::string pattern = (fs::temp_directory_path() / "fendaro-standin-XXXXXX").string();
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) throw std::runtime_error("cannot make a temporary file");
        ::close(fd);
        path_ = pattern;
    }
    ~TemporaryFile() {
        std::error_code ignored;
        fs::remove(path_, ignored);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

}  // namespace

std::vector<ArchiveEntry> readContentTree(const fs::path& root) {
    if (!fs::is_directory(root)) throw std::runtime_error("not a folder: " + root.string());
    std::vector<ArchiveEntry> entries;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const fs::directory_entry& item = *it;
        const std::string name = fs::relative(item.path(), root).generic_string();
        // Links are skipped whatever they point to, and the iterator does not descend into linked
        // folders by default.
        if (item.is_symlink()) continue;
        if (item.is_directory()) {
            entries.push_back({name + "/", "", modificationTime(item.path())});
        } else if (item.is_regular_file()) {
            entries.push_back({name, readWholeFile(item.path()), modificationTime(item.path())});
        }
    }
    // Byte order makes the result independent of iteration order and puts each folder before its
    // contents: "css/", "css/a.css", "index.html".
    std::sort(entries.begin(), entries.end(),
              [](const ArchiveEntry& a, const ArchiveEntry& b) { return a.name < b.name; });
    return entries;
}

std::string buildZipArchive(const std::vector<ArchiveEntry>& entries) {
    TemporaryFile file;
    zipFile zip = zipOpen64(file.path().c_str(), APPEND_STATUS_CREATE);
    if (!zip) throw std::runtime_error("minizip cannot create the archive");
    // The archive is closed before rethrowing so that minizip releases its handle. The temporary
    // file's destructor removes the file in every case.
    try {
        for (const ArchiveEntry& entry : entries) addEntry(zip, entry);
    } catch (...) {
        zipClose(zip, nullptr);
        throw;
    }
    if (zipClose(zip, nullptr) != ZIP_OK) throw std::runtime_error("minizip cannot finish the archive");
    // The file is read only after zipClose, which writes the central directory at the end.
    return readWholeFile(file.path());
}

std::string damagedArchive(const std::string& archive) {
    // A 1001-byte archive keeps its first 500 bytes.
    return archive.substr(0, archive.size() / 2);
}

}  // namespace standin
