#pragma once
// Reading zip archives: the central directory one entry at a time, then any
// entry by its place in it. The archive is opened once; each reader is a
// cursor of its own on it (threads that read at once each take one with
// `another`), which reads with pread through a small buffer, so that minizip's
// seeks and byte-sized reads cost no system call.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::archive {

// Where an entry lies in the archive's central directory.
struct ZipEntryPosition {
    std::uint64_t directoryOffset = 0;
    std::uint64_t entryNumber = 0;
};

struct ZipEntryInfo {
    std::string name;  // as stored, not checked
    std::uint64_t uncompressedSize = 0;
    ZipEntryPosition position;
};

enum class ZipWalk { finished, stopped, damaged };

struct ZipInflation {
    enum class Outcome { whole, cannotOpen, damagedData, checksumMismatch, stopped };
    Outcome outcome = Outcome::whole;
    std::uint64_t bytes = 0;  // given to the sink
    int readError = 0;        // the library's code, for damagedData
};

class ZipReader {
public:
    // Nothing when the file cannot be opened or is no zip archive.
    static std::unique_ptr<ZipReader> open(const std::string& path);
    // A reader of its own on the same archive, for another thread.
    std::unique_ptr<ZipReader> another() const;
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // Gives `visit` the entries in the order of the central directory, one at
    // a time, so that a caller can stop at a limit before the whole directory
    // is read; `visit` answers false to stop.
    using Visitor = std::function<bool(ZipEntryInfo&&)>;
    ZipWalk forEachEntry(const Visitor& visit);

    // Gives the entry's inflated bytes to `sink` in chunks of at most
    // `buffer.size()` bytes; `sink` answers false to stop the reading.
    using Sink = std::function<bool(const char* bytes, std::size_t count)>;
    ZipInflation inflate(const ZipEntryPosition& position, std::vector<char>& buffer, const Sink& sink);

    struct ArchiveFile;

private:
    ZipReader(void* handle, std::shared_ptr<const ArchiveFile> file) : handle_(handle), file_(std::move(file)) {}
    static std::unique_ptr<ZipReader> openOn(std::shared_ptr<const ArchiveFile> file);

    void* handle_;
    std::shared_ptr<const ArchiveFile> file_;
};

}  // namespace platform::archive
