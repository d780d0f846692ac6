#pragma once
// Unpacking web-content archives. Entry names: every "\" becomes "/"; a name
// ending in "/" or "\" is a folder; a leading "/" stays inside the destination;
// an entry with a ".." component, or whose name is not UTF-8, is passed over.
// Existing files are replaced by unlinking them first, so a file that shares its
// data with another (a hard link) is never written through. A file where the
// archive puts a folder, or a folder where it puts a file, is removed first; an
// archive that names one path as both fails.
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::content {

// What an archive may ask for; an archive over any of them is refused whole
// before anything is written.
struct ArchiveLimits {
    std::uint64_t maxUnpackedBytes = std::uint64_t{256} << 20;  // all file entries together
    std::uint64_t maxEntries = 20000;                           // central-directory records
    std::size_t maxNameBytes = 1024;                            // one entry's name
    std::size_t maxDepth = 32;                                  // names in one entry's path
    // Room that must stay free on the destination's file system after unpacking.
    std::uint64_t keepFreeBytes = std::uint64_t{64} << 20;
};

// What an install does besides unpacking the archive over the live folder.
struct InstallSteps {
    // Where the staging copy starts when there is no live folder, so that an
    // install never leaves a live folder holding the archive alone. Its files
    // are copied, never linked. Empty: the archive alone.
    std::string packagedFolder;
    // The deleteFiles list, as the staged tree holds it after the archive, is
    // applied to the staged tree before the exchange (applyDeleteList).
    bool applyDeleteList = false;
};

// Threads that inflate entries at once: one per core, at least one.
unsigned defaultExtractionThreads();

// Unpacks every entry into `folder`, which must exist. False when the file is no
// zip archive, goes over a limit, an entry cannot be opened, read (its checksum
// included) or written, or a folder cannot be made; what was written by then
// stays. `cause` (when given) then names the entry and the error.
bool extractArchive(const std::string& archivePath, const std::string& folder,
                    unsigned threads = defaultExtractionThreads(), const ArchiveLimits& limits = {},
                    std::string* cause = nullptr);

// The folder beside `liveFolder` in which an update is put together.
std::string stagingFolderFor(const std::string& liveFolder);

// Installs the archive over `liveFolder` as one step: the live folder (or the
// package, `steps`) is cloned with hard links into the staging folder, the
// archive is unpacked there, the deleteFiles list applied when `steps` asks,
// and the two folders are exchanged at once; the old content is then removed.
// At every moment, a crash included, the live folder holds the old content or
// the new, whole. Files the archive does not name stay. A staging folder left by
// an earlier attempt is removed first. False, with the live folder untouched
// and `cause` (when given) saying why, when anything fails. A file-size limit
// fails the install as a full disk does once the process ignores SIGXFSZ
// (platform::process::ignoreFileSizeSignal).
bool installArchive(const std::string& archivePath, const std::string& liveFolder,
                    unsigned threads = defaultExtractionThreads(), const ArchiveLimits& limits = {},
                    std::string* cause = nullptr, const InstallSteps& steps = {});

// Installs as installArchive does, but leaves the old content in the staging
// folder, so that the install can be reported before the old tree is removed
// (with removeOldContent; the next install, or the next launch, removes it too).
bool installArchiveKeepingOld(const std::string& archivePath, const std::string& liveFolder,
                              unsigned threads = defaultExtractionThreads(), const ArchiveLimits& limits = {},
                              std::string* cause = nullptr, const InstallSteps& steps = {});

// Removes what an install left in the staging folder of `liveFolder`.
void removeOldContent(const std::string& liveFolder, unsigned threads = defaultExtractionThreads());

}  // namespace platform::content
