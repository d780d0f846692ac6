/*
 * Keeps the web-content cache in step with the package and with downloaded updates. Seeding copies
 * the package into a sibling ".seeding" folder and moves it into place without replacing, so a
 * cache appears whole or not at all. An install renames the download to a temporary name of its
 * own, then queues the unpack and exchange on the install queue. It posts the outcome to the main
 * queue and only afterwards removes the old tree. Cleanup clears the seeding and staging folders
 * and any temporary files that carry the download or waiting-archive prefixes.
 */
#include "platform/content/WebContentCache.h"

#include "platform/content/ArchiveInstaller.h"
#include "platform/content/InstallQueue.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DownloadSession.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainQueue.h"

#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform::content {

namespace {

std::string seedingFolderFor(const std::string& cache) { return cache + ".seeding"; }

bool copyTree(const std::string& from, const std::string& to, std::string* cause) {
    std::error_code error;
    if (!fs::exists(from, error)) {
        *cause = "no packaged web content at " + from;
        return false;
    }
    // copy_symlinks copies a link as a link instead of the file it points at; a partial copy is
    // left for the caller to remove.
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error) *cause = "cannot copy " + from + " to " + to + ": " + error.message();
    return !error;
}

void removeFolder(const std::string& folder) {
    std::error_code error;
    fs::remove_all(folder, error);
    if (error) log("cannot remove " + folder + ": " + error.message());
}

bool isLeftoverTransfer(const std::string& name) {
    return name.starts_with(DownloadSession::kBodyFilePrefix) ||
           name.starts_with(WebContentCache::kWaitingArchivePrefix);
}

// The download session removes its file when its callback returns; the
// install, which runs later on the install thread, reads it under a name of
// its own.
std::optional<std::string> keepArchive(const std::string& downloaded) {
    std::string kept =
        (fs::path(folders::tmp()) / (std::string(WebContentCache::kWaitingArchivePrefix) + "XXXXXX")).string();
    // mkostemp creates the file, which reserves a unique name; the rename then replaces that empty
    // file with the download.
    int fd = ::mkostemp(kept.data(), O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    ::close(fd);
    std::error_code error;
    fs::rename(downloaded, kept, error);
    if (!error) return kept;
    // When the rename fails, the reserved empty file goes too, so nothing waits under the prefix.
    fs::remove(kept, error);
    return std::nullopt;
}

}  // namespace

std::string WebContentCache::path() { return joinPath(folders::caches(), "www"); }

std::string WebContentCache::packagedPath() { return joinPath(Bundle::main().resourcePath(), "www"); }

void WebContentCache::remove() {
    std::error_code ignored;
    fs::remove_all(path(), ignored);
}

void WebContentCache::removeLeftovers() {
    std::string cache = path();
    for (const auto& leftover : {seedingFolderFor(cache), stagingFolderFor(cache)}) removeFolder(leftover);
    std::error_code error;
    // The walk stops at the first iteration error, while a failed removal is only logged and the
    // walk goes on.
    for (fs::directory_iterator it(folders::tmp(), error), end; !error && it != end; it.increment(error)) {
        if (!isLeftoverTransfer(it->path().filename().string())) continue;
        std::error_code removal;
        fs::remove(it->path(), removal);
        if (removal) log("cannot remove " + it->path().string() + ": " + removal.message());
    }
}

void WebContentCache::seedIfMissing() {
    std::string cache = path();
    std::error_code error;
    if (fs::exists(cache, error)) return;
    std::string seeding = seedingFolderFor(cache);
    std::string cause;
    // Because of the &&, the move runs only after a full copy, and `cause` holds whichever step
    // failed; moveNoReplace never overwrites a cache that appeared meanwhile.
    if (copyTree(packagedPath(), seeding, &cause) && files::moveNoReplace(seeding, cache, &cause)) return;
    log("The web-content cache was not seeded: " + cause);
    fs::remove_all(seeding, error);
}

void WebContentCache::install(const InstallRequest& request, InstallOutcome outcome) {
    auto archive = keepArchive(request.downloadedArchive);
    if (!archive) {
        mainqueue::post([outcome = std::move(outcome)] { outcome(false, "cannot keep the downloaded archive"); });
        return;
    }
    // The package is the staging base only when there is no live cache.
    InstallSteps steps{packagedPath(), request.applyDeleteList};
    InstallQueue::shared().post([archive = *archive, cache = path(), steps, outcome = std::move(outcome)]() mutable {
        std::string cause;
        // Empty braces give the default ArchiveLimits.
        bool installed = installArchiveKeepingOld(archive, cache, defaultExtractionThreads(), {}, &cause, steps);
        std::error_code ignored;
        // The waiting archive is removed whether or not the install succeeded.
        fs::remove(archive, ignored);
        mainqueue::post([outcome = std::move(outcome), installed, cause] { outcome(installed, cause); });
        // The page hears of the update without waiting for the old tree to go.
        removeOldContent(cache);
    });
}

}  // namespace platform::content
