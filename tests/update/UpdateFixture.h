#pragma once
// A WebContentCache in a temporary FENDARO_HOME and a real update server on
// 127.0.0.1 that serves archives, error pages and broken transfers.
#include "platform/foundation/Folders.h"
#include "platform/shell/ToastRecording.h"
#include "platform/ui/AlertRecording.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TestSupport.h"
#include "tests/update/ArchiveMaker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>
#include <string>
#include <vector>

namespace fendaro::test {

// Holds the install thread until released (or destroyed): installs asked
// meanwhile wait behind it, so a test can act while one is under way.
class InstallThreadHold {
public:
    InstallThreadHold();
    ~InstallThreadHold() { release(); }
    InstallThreadHold(const InstallThreadHold&) = delete;
    InstallThreadHold& operator=(const InstallThreadHold&) = delete;
    void release();

private:
    std::promise<void> released_;
    bool releasedAlready_ = false;
};

// Returns once every install asked for so far, and what it does after it
// reports, is over.
void waitForInstallThread();

// Downloaded archives waiting for (or in) their install: the downloader keeps
// each under a name of its own in the tmp folder until its install is done.
std::size_t installsUnderWay();

class UpdateFixture : public testing::Test {
protected:
    TempDir home{"fendaro-update"};
    ScopedEnv fendaroHome{"FENDARO_HOME", home.path().c_str()};
    std::string cache = platform::joinPath(platform::folders::caches(), "www");
    LocalHttpServer server;
    std::string archiveBytes;
    std::atomic<int> rangeRequests{0};
    std::map<std::string, std::string> files;  // set before the requests

    // Routes: /web.zip (the archive), /missing (404 page), /cut (closes halfway),
    // /chunked (no length announced), /page.html (200, not an archive),
    // /slow.zip (the archive in small pieces, with ranges), /files/<name> (the
    // bytes of files[name], 404 when there is none).
    void serveArchive(const std::vector<ZipEntry>& entries);
    // Later requests get this archive instead.
    void replaceArchive(const std::vector<ZipEntry>& entries);
    toast::ToastRecording toastRecording;
    ui::AlertRecording alertRecording;

    std::vector<std::string> toastTexts() const;

    // The old tree of an install goes after the install reports: it must be
    // gone before the home that holds it is.
    void TearDown() override { waitForInstallThread(); }
};

}  // namespace fendaro::test
