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

std::optional<std::vector<ZipEntryInfo>> ZipReader::entries() {
    std::vector<ZipEntryInfo> result;
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(handle_, &global) != UNZ_OK) return std::nullopt;
    if (global.number_entry == 0) return result;
    std::vector<char> name(kMaxNameBytes + 1);
    for (int step = unzGoToFirstFile(handle_); step != UNZ_END_OF_LIST_OF_FILE; step = unzGoToNextFile(handle_)) {
        if (step != UNZ_OK) return std::nullopt;
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(handle_, &info, name.data(), name.size(), nullptr, 0, nullptr, 0) != UNZ_OK)
            return std::nullopt;
        unz64_file_pos position{};
        if (unzGetFilePos64(handle_, &position) != UNZ_OK) return std::nullopt;
        ZipEntryInfo entry;
        entry.name.assign(name.data(), std::min<std::size_t>(info.size_filename, name.size() - 1));
        entry.uncompressedSize = info.uncompressed_size;
        entry.position = {position.pos_in_zip_directory, position.num_of_file};
        result.push_back(std::move(entry));
    }
    return result;
}

std::optional<std::uint64_t> ZipReader::inflate(const ZipEntryPosition& position, std::vector<char>& buffer,
                                                const Sink& sink) {
    unz64_file_pos place = toMinizip(position);
    if (unzGoToFilePos64(handle_, &place) != UNZ_OK || unzOpenCurrentFile(handle_) != UNZ_OK) return std::nullopt;
    std::uint64_t total = 0;
    bool whole = false;
    for (;;) {
        int read = unzReadCurrentFile(handle_, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (read < 0) break;
        if (read == 0) {
            whole = true;
            break;
        }
        total += static_cast<std::uint64_t>(read);
        if (!sink(buffer.data(), static_cast<std::size_t>(read))) break;
    }
    // Closing checks the entry's checksum once it was read to its end.
    bool checked = unzCloseCurrentFile(handle_) == UNZ_OK;
    if (!whole || !checked) return std::nullopt;
    return total;
}

}  // namespace platform::archive
