/*
 * Implements dravoFile's folder lookups and file operations on std::filesystem and the platform
 * file layer. Failures are reported through fail, which writes the message only when the pointer
 * is non-null and always returns false, so callers can return its result directly. deleteFile and
 * copy check first with somethingAt, which does not follow symbolic links, so a dangling link
 * counts as present. fileAttriutes gathers name/value pairs and logs them, leaving out any whose
 * read fails.
 */
#include "util/dravoFile.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/JsonReading.h"
#include "platform/foundation/Log.h"

#include <chrono>
#include <filesystem>
#include <ctime>
#include <fstream>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool fail(std::string* error, const std::string& description) {
    if (error) *error = description;
    return false;
}

// Appends code.message() after a colon to the given description.
bool fail(std::string* error, const std::string& what, const std::error_code& code) {
    return fail(error, what + ": " + code.message());
}

// Any error from symlink_status gives a status that exists() reports as absent, so an unreadable
// path counts as nothing there.
bool somethingAt(const std::string& path) {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(path, ignored));
}

// Any type not listed, including not_found, maps to the last name.
std::string typeName(fs::file_type type) {
    switch (type) {
    case fs::file_type::regular: return "NSFileTypeRegular";
    case fs::file_type::directory: return "NSFileTypeDirectory";
    case fs::file_type::symlink: return "NSFileTypeSymbolicLink";
    case fs::file_type::block: return "NSFileTypeBlockSpecial";
    case fs::file_type::character: return "NSFileTypeCharacterSpecial";
    case fs::file_type::fifo: return "NSFileTypeFIFO";
    case fs::file_type::socket: return "NSFileTypeSocket";
    default: return "NSFileTypeUnknown";
    }
}

// Converts through the file clock's to_sys and formats in UTC with a literal "+0000". The
// 25-character result and its terminator fit the 32-byte buffer.
std::string modificationDate(const fs::file_time_type& time) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(fs::file_time_type::clock::to_sys(time)));
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", std::gmtime(&seconds));
    return text;
}

}  // namespace

std::string dravoFile::dirResource() { return platform::Bundle::main().resourcePath(); }
std::string dravoFile::dirHome() { return platform::folders::home(); }
std::string dravoFile::dirDoc() { return platform::folders::documents(); }
std::string dravoFile::dirLib() { return platform::folders::library(); }
std::string dravoFile::dirCache() { return platform::folders::caches(); }
std::string dravoFile::dirTmp() { return platform::folders::tmp(); }

bool dravoFile::createDir(const std::string& path, std::string* error) {
    std::error_code code;
    // An existing folder raises no error here, so it returns true.
    fs::create_directories(path, code);
    if (code) return fail(error, "Cannot create the folder " + path, code);
    return true;
}

bool dravoFile::createFile(const std::string& path) {
    std::error_code code;
    // Refuses a folder. If is_directory itself fails, its code is ignored and the open decides the
    // result.
    if (fs::is_directory(path, code)) return false;
    // trunc empties an existing file.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    return file.good();
}

bool dravoFile::writeFile(const std::string& path, const std::string& content, std::string* error) {
    return platform::files::writeAtomically(path, content, error);
}

std::optional<std::string> dravoFile::readFile(const std::string& path) {
    auto bytes = platform::files::readAll(path);
    if (!bytes) return std::nullopt;
    // Bytes that are not valid UTF-8 give absent.
    return platform::decodeUtf8(*bytes);
}

bool dravoFile::deleteFile(const std::string& path, std::string* error) {
    if (!somethingAt(path)) return fail(error, "Nothing to delete at " + path);
    std::error_code code;
    // Removes a folder tree, and a link itself rather than its target.
    fs::remove_all(path, code);
    if (code) return fail(error, "Cannot delete " + path, code);
    return true;
}

bool dravoFile::ExistFile(const std::string& path) {
    std::error_code ignored;
    // Unlike somethingAt, this follows links, so a dangling link is false here even though
    // deleteFile would still remove it.
    return fs::exists(path, ignored);
}

void dravoFile::fileAttriutes(const std::string& path, std::string* error) {
    std::error_code code;
    auto status = fs::symlink_status(path, code);
    if (code || !fs::exists(status)) {
        // When the item is just missing, code can be empty, so a no-such-file code supplies the
        // message.
        fail(error, "Cannot read the attributes of " + path, code ? code : std::make_error_code(std::errc::no_such_file_or_directory));
        return;
    }
    std::vector<std::pair<std::string, std::string>> attributes{
        {"NSFileType", typeName(status.type())},
        {"NSFilePosixPermissions", std::to_string(static_cast<unsigned>(status.permissions()) & 07777)},
    };
    if (status.type() == fs::file_type::regular) {
        // Size is read only when the unfollowed status is a regular file, so a link to a file gets
        // no size.
        auto size = fs::file_size(path, code);
        if (!code) attributes.emplace_back("NSFileSize", std::to_string(size));
    }
    // last_write_time and hard_link_count follow links, unlike the status read above.
    auto modified = fs::last_write_time(path, code);
    if (!code) attributes.emplace_back("NSFileModificationDate", modificationDate(modified));
    auto links = fs::hard_link_count(path, code);
    if (!code) attributes.emplace_back("NSFileReferenceCount", std::to_string(links));
    for (const auto& [name, value] : attributes) platform::log("Key: " + name + " for value: " + value);
}

bool dravoFile::copy(const std::string& from, const std::string& to, std::string* error) {
    if (!somethingAt(from)) return fail(error, "Nothing to copy at " + from);
    // A target that already exists is refused up front. recursive copies folder trees, and
    // copy_symlinks copies links as links.
    if (somethingAt(to)) return fail(error, "An item already exists at " + to);
    std::error_code code;
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, code);
    if (code) return fail(error, "Cannot copy " + from + " to " + to, code);
    return true;
}

bool dravoFile::move(const std::string& from, const std::string& to, std::string* error) {
    return platform::files::moveNoReplace(from, to, error);
}
