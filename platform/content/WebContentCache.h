#pragma once
// The web-content cache: the running copy of the web application, the folder
// "www" in the caches folder. This is the one place that names it; the launch,
// the start-page lookup, the page gate and the update plug-in ask here.
//
// Every change to it is one exchange of whole trees: the seed is copied beside
// it and renamed into place; an install stages the new tree (the cache, or the
// package when there is none, plus the archive, minus its deleteFiles list when
// asked) and exchanges it in one step. A kill, a full disk or a second install
// at any moment leaves the old tree or the new one, never a mix.
#include "platform/foundation/DownloadSession.h"

#include <functional>
#include <string>

namespace platform::content {

// What a download of an update archive may take: no more than the archive
// may unpack to, and never the room that an install keeps free (ArchiveLimits).
inline constexpr DownloadLimits kArchiveDownloadLimits{std::int64_t{256} << 20, std::uint64_t{64} << 20};

class WebContentCache {
public:
    // Downloaded archives wait for their install as tmp/<prefix>XXXXXX.
    static constexpr const char* kWaitingArchivePrefix = "update-";

    // The cache folder: caches/www.
    static std::string path();
    // The package's own www, which seeds the cache.
    static std::string packagedPath();

    // A new build starts from its own package: the whole cache goes.
    static void remove();
    // What an ended process left: the seeding and staging folders beside the
    // cache, download bodies and archives that waited for their install.
    static void removeLeftovers();
    // Copies the package into place when there is no cache. A failed copy
    // leaves no cache (the pages then come from the package and the next
    // launch copies again) and is logged in one line with its cause.
    static void seedIfMissing();

    // What the page is told once an install has ended, on the main queue.
    using InstallOutcome = std::function<void(bool installed, const std::string& cause)>;
    struct InstallRequest {
        // A downloaded file, which is moved away at once: the caller may remove
        // its name as soon as install returns.
        std::string downloadedArchive;
        bool applyDeleteList = false;
    };
    // Installs the archive on the install thread, after every install asked
    // before it, and reports on the main queue. The old tree is removed after
    // the report.
    static void install(const InstallRequest& request, InstallOutcome outcome);
};

}  // namespace platform::content
