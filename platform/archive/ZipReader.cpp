#include "platform/archive/ZipReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform::archive {

namespace {

// The longest name a zip entry can carry (its length field has 16 bits).
constexpr std::size_t kMaxNameBytes = 65535;

unz64_file_pos toMinizip(const ZipEntryPosition& position) {
    unz64_file_pos result{};
    result.pos_in_zip_directory = position.directoryOffset;
    result.num_of_file = position.entryNumber;
    return result;
}

}  // namespace

struct ZipReader::ArchiveFile {
    int fd = -1;
    std::uint64_t size = 0;

    ArchiveFile() = default;
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;
    ~ArchiveFile() {
        if (fd >= 0) ::close(fd);
    }
};

namespace {

using ArchiveFile = ZipReader::ArchiveFile;

// minizip reads an entry's header a byte or two at a time and its data in
// chunks of 16 KiB, seeking before each: small reads come from a buffer that
// a seek within it keeps, larger ones go straight to the caller.
constexpr std::size_t kCursorBufferBytes = 4096;

// Where one reader stands in the archive; minizip reads through it as through
// a file of its own. Every cursor reads the one descriptor with pread.
struct Cursor {
    const ArchiveFile* file;
    std::uint64_t position = 0;
    std::uint64_t bufferStart = 0;
    std::size_t bufferLength = 0;
    char buffer[kCursorBufferBytes];

    // Bytes read at the position, fewer at the end of the file or on an error.
    // Past the end nothing is asked of the system: a damaged header can make
    // minizip read there a few bytes at a time, tens of thousands of times.
    std::size_t readAt(char* into, std::size_t count) {
        if (position >= file->size) return 0;
        for (;;) {
            ssize_t got = ::pread(file->fd, into, count, static_cast<off_t>(position));
            if (got >= 0) return static_cast<std::size_t>(got);
            if (errno != EINTR) return 0;
        }
    }

    std::size_t read(char* into, std::size_t count) {
        std::size_t copied = 0;
        while (copied < count) {
            if (position >= bufferStart && position - bufferStart < bufferLength) {
                std::size_t offset = static_cast<std::size_t>(position - bufferStart);
                std::size_t taken = std::min(count - copied, bufferLength - offset);
                std::memcpy(into + copied, buffer + offset, taken);
                copied += taken;
                position += taken;
                continue;
            }
            if (count - copied >= kCursorBufferBytes) {
                std::size_t got = readAt(into + copied, count - copied);
                if (got == 0) break;
                copied += got;
                position += got;
                continue;
            }
            bufferStart = position;
            bufferLength = readAt(buffer, kCursorBufferBytes);
            if (bufferLength == 0) break;
        }
        return copied;
    }
};

voidpf ZCALLBACK openCursor(voidpf opaque, const void*, int mode) {
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
    auto* cursor = new Cursor;
    cursor->file = static_cast<const ArchiveFile*>(opaque);
    return cursor;
}

uLong ZCALLBACK readCursor(voidpf, voidpf stream, void* buffer, uLong size) {
    return static_cast<uLong>(static_cast<Cursor*>(stream)->read(static_cast<char*>(buffer), size));
}

uLong ZCALLBACK writeCursor(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK tellCursor(voidpf, voidpf stream) { return static_cast<Cursor*>(stream)->position; }

// As fseek: a place past the end is allowed, and reading there gives nothing.
long ZCALLBACK seekCursor(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* cursor = static_cast<Cursor*>(stream);
    std::uint64_t base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = cursor->position; break;
    case ZLIB_FILEFUNC_SEEK_END: base = cursor->file->size; break;
    default: return -1;
    }
    if (offset > INT64_MAX - base) return -1;
    cursor->position = base + offset;
    return 0;
}

int ZCALLBACK closeCursor(voidpf, voidpf stream) {
    delete static_cast<Cursor*>(stream);
    return 0;
}

int ZCALLBACK cursorError(voidpf, voidpf) { return 0; }

std::shared_ptr<const ArchiveFile> openFile(const std::string& path) {
    auto file = std::make_shared<ArchiveFile>();
    file->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (file->fd < 0 || ::fstat(file->fd, &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
    file->size = static_cast<std::uint64_t>(info.st_size);
    return file;
}

}  // namespace

std::unique_ptr<ZipReader> ZipReader::open(const std::string& path) {
    auto file = openFile(path);
    return file ? openOn(std::move(file)) : nullptr;
}

std::unique_ptr<ZipReader> ZipReader::another() const { return openOn(file_); }

std::unique_ptr<ZipReader> ZipReader::openOn(std::shared_ptr<const ArchiveFile> file) {
    zlib_filefunc64_def functions{};
    functions.zopen64_file = openCursor;
    functions.zread_file = readCursor;
    functions.zwrite_file = writeCursor;
    functions.ztell64_file = tellCursor;
    functions.zseek64_file = seekCursor;
    functions.zclose_file = closeCursor;
    functions.zerror_file = cursorError;
    functions.opaque = const_cast<ArchiveFile*>(file.get());
    unzFile handle = unzOpen2_64("", &functions);
    if (!handle) return nullptr;
    return std::unique_ptr<ZipReader>(new ZipReader(handle, std::move(file)));
}

ZipReader::~ZipReader() { unzClose(handle_); }

ZipWalk ZipReader::forEachEntry(const Visitor& visit) {
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(handle_, &global) != UNZ_OK) return ZipWalk::damaged;
    if (global.number_entry == 0) return ZipWalk::finished;
    std::vector<char> name(kMaxNameBytes + 1);
    for (int step = unzGoToFirstFile(handle_); step != UNZ_END_OF_LIST_OF_FILE; step = unzGoToNextFile(handle_)) {
        if (step != UNZ_OK) return ZipWalk::damaged;
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(handle_, &info, name.data(), name.size(), nullptr, 0, nullptr, 0) != UNZ_OK)
            return ZipWalk::damaged;
        unz64_file_pos position{};
        if (unzGetFilePos64(handle_, &position) != UNZ_OK) return ZipWalk::damaged;
        ZipEntryInfo entry;
        entry.name.assign(name.data(), std::min<std::size_t>(info.size_filename, name.size() - 1));
        entry.uncompressedSize = info.uncompressed_size;
        entry.position = {position.pos_in_zip_directory, position.num_of_file};
        if (!visit(std::move(entry))) return ZipWalk::stopped;
    }
    return ZipWalk::finished;
}

ZipInflation ZipReader::inflate(const ZipEntryPosition& position, std::vector<char>& buffer, const Sink& sink) {
    ZipInflation result;
    unz64_file_pos place = toMinizip(position);
    if (unzGoToFilePos64(handle_, &place) != UNZ_OK || unzOpenCurrentFile(handle_) != UNZ_OK) {
        result.outcome = ZipInflation::Outcome::cannotOpen;
        return result;
    }
    for (;;) {
        int read = unzReadCurrentFile(handle_, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (read < 0) {
            result.outcome = ZipInflation::Outcome::damagedData;
            result.readError = read;
            break;
        }
        if (read == 0) break;
        result.bytes += static_cast<std::uint64_t>(read);
        if (!sink(buffer.data(), static_cast<std::size_t>(read))) {
            result.outcome = ZipInflation::Outcome::stopped;
            break;
        }
    }
    // Closing checks the entry's checksum once it was read to its end.
    bool checked = unzCloseCurrentFile(handle_) == UNZ_OK;
    if (result.outcome == ZipInflation::Outcome::whole && !checked)
        result.outcome = ZipInflation::Outcome::checksumMismatch;
    return result;
}

}  // namespace platform::archive
