// Any bytes as a downloaded update archive, unpacked into a fresh folder: no
// crash, and nothing is written anywhere but inside that folder.
#include "platform/content/ArchiveInstaller.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Never destroyed, so that it is still there when the exit handler removes it.
const fs::path& workFolder() {
    static const fs::path* folder = [] {
        auto made = new fs::path(fs::temp_directory_path() / ("fuzz-archive-" + std::to_string(::getpid())));
        fs::create_directories(*made);
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(*folder, ignored);
        });
        return made;
    }();
    return *folder;
}

// Only the archive and the destination folder may exist beside each other, and
// the destination holds only plain files and folders.
void checkNothingEscaped(const fs::path& archive, const fs::path& destination) {
    for (const auto& item : fs::directory_iterator(workFolder()))
        if (item.path() != archive && item.path() != destination) std::abort();
    for (const auto& item : fs::recursive_directory_iterator(destination))
        if (!item.is_regular_file() && !(item.is_directory() && !item.is_symlink())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path archive = workFolder() / "update.zip";
    const fs::path destination = workFolder() / "staging";
    {
        std::ofstream out(archive, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    fs::remove_all(destination);
    fs::create_directory(destination);
    (void)platform::content::extractArchive(archive.string(), destination.string(), 2);
    checkNothingEscaped(archive, destination);
    return 0;
}
