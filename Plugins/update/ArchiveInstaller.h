#pragma once
// Unpacking web-content archives. Entry names: every "\" becomes "/"; a name
// ending in "/" or "\" is a folder; a leading "/" stays inside the destination;
// an entry with a ".." component, or whose name is not UTF-8, is passed over.
// Existing files are replaced by unlinking them first, so a file that shares its
// data with another (a hard link) is never written through.
#include <string>

namespace update {

// Threads that inflate entries at once: one per core, at least one.
unsigned defaultExtractionThreads();

// Unpacks every entry into `folder`, which must exist. False when the file is no
// zip archive, an entry cannot be opened, read (its checksum included) or
// written, or a folder cannot be made; what was written by then stays.
bool extractArchive(const std::string& archivePath, const std::string& folder,
                    unsigned threads = defaultExtractionThreads());

// The folder beside `liveFolder` in which an update is put together.
std::string stagingFolderFor(const std::string& liveFolder);

// Installs the archive over `liveFolder` as one step: the live folder is cloned
// with hard links into the staging folder, the archive is unpacked there, and
// the two folders are exchanged at once; the old content is then removed. At
// every moment, a crash included, the live folder holds the old content or the
// new, whole. Files the archive does not name stay. A staging folder left by an
// earlier attempt is removed first. False, with the live folder untouched, when
// anything fails.
bool installArchive(const std::string& archivePath, const std::string& liveFolder,
                    unsigned threads = defaultExtractionThreads());

}  // namespace update
