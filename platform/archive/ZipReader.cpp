#include "platform/archive/ZipReader.h"

#include <unzip.h>

#include <algorithm>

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

std::unique_ptr<ZipReader> ZipReader::open(const std::string& path) {
    unzFile handle = unzOpen64(path.c_str());
    if (!handle) return nullptr;
    return std::unique_ptr<ZipReader>(new ZipReader(handle));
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
