#pragma once
// Reading zip archives: the central directory, then any entry by its place in
// it. One reader is one open handle; threads that read at once each open their own.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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

class ZipReader {
public:
    // Nothing when the file cannot be opened or is no zip archive.
    static std::unique_ptr<ZipReader> open(const std::string& path);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // The entries in the order of the central directory; nothing when it is damaged.
    std::optional<std::vector<ZipEntryInfo>> entries();

    // Gives the entry's inflated bytes to `sink` in chunks of at most
    // `buffer.size()` bytes, and answers how many there were. Nothing when the
    // entry cannot be found, opened or inflated, its checksum fails, or `sink`
    // answers false (which stops the reading).
    using Sink = std::function<bool(const char* bytes, std::size_t count)>;
    std::optional<std::uint64_t> inflate(const ZipEntryPosition& position, std::vector<char>& buffer,
                                         const Sink& sink);

private:
    explicit ZipReader(void* handle) : handle_(handle) {}
    void* handle_;
};

}  // namespace platform::archive
