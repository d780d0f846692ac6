/*
 * Test helpers that build zip archives with minizip, capture and recreate folder trees as maps
 * from relative path to content, change one byte of an archive in place, and run a callback in a
 * forked child under a file-size limit. snapshot and plant work as a pair over the Tree type: a
 * test can plant a tree, act on it, and compare a later snapshot with the expected map.
 */
#include "tests/update/ArchiveMaker.h"

#include "tests/support/TestSupport.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace fendaro::test {

void makeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) throw std::runtime_error("cannot create " + path);
    for (const auto& entry : entries) {
        zip_fileinfo info{};
        // Method 0 stores the bytes uncompressed, and damageStoredEntry relies on that to find
        // them in the archive.
        int method = entry.stored ? 0 : Z_DEFLATED;
        // The last argument turns on zip64 only for entries larger than 4 GiB.
        if (zipOpenNewFileInZip64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                  Z_DEFAULT_COMPRESSION, entry.data.size() > 0xffffffffu) != ZIP_OK ||
            zipWriteInFileInZip(zip, entry.data.data(), static_cast<unsigned>(entry.data.size())) != ZIP_OK ||
            zipCloseFileInZip(zip) != ZIP_OK)
            throw std::runtime_error("cannot add " + entry.name);
    }
    // Closing writes the central directory, without which the archive cannot be read.
    if (zipClose(zip, nullptr) != ZIP_OK) throw std::runtime_error("cannot close " + path);
}

Tree snapshot(const std::string& folder) {
    Tree tree;
    // A missing folder snapshots as an empty tree instead of throwing.
    if (!fs::exists(folder)) return tree;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        std::string relative = fs::relative(item.path(), folder).string();
        // std::map keeps its keys sorted, so two snapshots of the same files compare equal
        // whatever order the iterator visits them in.
        tree[relative] = item.is_directory() ? kFolder : readFile(item.path());
    }
    return tree;
}

void plant(const std::string& folder, const Tree& tree) {
    fs::create_directories(folder);
    for (const auto& [relative, content] : tree) {
        if (content == kFolder)
            fs::create_directories(fs::path(folder) / relative);
        else
            writeFile(fs::path(folder) / relative, content);
    }
}

void damageStoredEntry(const std::string& archivePath, const std::string& needle) {
    std::string bytes = readFile(archivePath);
    auto at = bytes.find(needle);
    if (at == std::string::npos) throw std::runtime_error("no such data in " + archivePath);
    // XOR 0x20 flips one bit, for example 'D' (0x44) to 'd' (0x64), and keeps the length, so every
    // offset in the archive stays valid.
    bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
    writeFile(archivePath, bytes);
}

bool runWithFileSizeLimit(std::size_t limitBytes, const std::function<bool()>& body) {
    pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("cannot fork");
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
        rlimit limit{limitBytes, limitBytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) throw std::runtime_error("cannot wait for the child");
    // A child killed by a signal, or one exiting with a non-zero status, counts as false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace fendaro::test
