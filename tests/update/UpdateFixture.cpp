/*
 * Implements the update fixture's helpers: a hold that parks the install queue behind a waiting
 * task, a drain that waits for all posted tasks, counts of transfer files in the tmp folder, and
 * the local server's routes. The routes read archiveBytes on each request, so replaceArchive after
 * start changes what later requests get. The counting helpers go by file-name prefix only.
 */
#include "tests/update/UpdateFixture.h"

#include "platform/content/InstallQueue.h"
#include "platform/content/WebContentCache.h"
#include "platform/foundation/DownloadSession.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace fendaro::test {

InstallThreadHold::InstallThreadHold() {
    // The queued task blocks on the promise that release fulfils, and tasks posted after it wait
    // as long as it blocks; share() gives a copyable future for the lambda to capture.
    platform::content::InstallQueue::shared().post([released = released_.get_future().share()] { released.wait(); });
}

void waitForInstallThread() {
    std::promise<void> reached;
    // Capturing the promise by reference holds because this function waits until the task has set
    // it; the task runs after every earlier one on the install thread, so returning means all of
    // them are done.
    platform::content::InstallQueue::shared().post([&reached] { reached.set_value(); });
    reached.get_future().wait();
}

void InstallThreadHold::release() {
    // Setting a promise twice throws, so an explicit release followed by the destructor's must do
    // nothing the second time.
    if (releasedAlready_) return;
    releasedAlready_ = true;
    released_.set_value();
}

std::size_t installsUnderWay() {
    std::size_t count = 0;
    std::error_code error;
    // The error_code overloads end the count at the first error instead of throwing; a missing tmp
    // folder counts as zero.
    for (std::filesystem::directory_iterator it(platform::folders::tmp(), error), end; !error && it != end;
         it.increment(error))
        if (it->path().filename().string().starts_with(platform::content::WebContentCache::kWaitingArchivePrefix))
            ++count;
    return count;
}

std::size_t transferFilesLeft() {
    std::size_t count = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it(platform::folders::tmp(), error), end; !error && it != end;
         it.increment(error)) {
        std::string name = it->path().filename().string();
        // A downloaded body and an archive waiting to install both count, so zero means the
        // transfer left nothing behind.
        if (name.starts_with(platform::DownloadSession::kBodyFilePrefix) ||
            name.starts_with(platform::content::WebContentCache::kWaitingArchivePrefix))
            ++count;
    }
    return count;
}

void UpdateFixture::replaceArchive(const std::vector<ZipEntry>& entries) {
    // The zip is built on disk under the temporary home and then read into memory, where the
    // routes serve it from.
    std::string path = home / "served.zip";
    makeZip(path, entries);
    archiveBytes = readFile(path);
}

void UpdateFixture::serveArchive(const std::vector<ZipEntry>& entries) {
    replaceArchive(entries);
    auto& http = server.server();
    http.Get("/web.zip", [this](const httplib::Request&, httplib::Response& response) {
        response.set_content(archiveBytes, "application/zip");
    });
    http.Get("/missing", [](const httplib::Request&, httplib::Response& response) {
        response.status = 404;
        response.set_content("<html><body>Not Found</body></html>", "text/html");
    });
    http.Get("/page.html", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<html><body>Welcome</body></html>", "text/html");
    });
    http.Get("/cut", [this](const httplib::Request&, httplib::Response& response) {
        // The full length is announced, but the first call writes only half; the provider is then
        // called at a nonzero offset and returns false, which ends the response short of its
        // length.
        response.set_content_provider(archiveBytes.size(), "application/zip",
                                      [this](size_t offset, size_t, httplib::DataSink& sink) {
                                          if (offset > 0) return false;  // the connection drops
                                          sink.write(archiveBytes.data(), archiveBytes.size() / 2);
                                          return true;
                                      });
    });
    http.Get("/chunked", [this](const httplib::Request&, httplib::Response& response) {
        // A chunked body carries no Content-Length; it goes out in pieces of at most 4096 bytes
        // until done() ends it.
        response.set_chunked_content_provider("application/zip", [this](size_t offset, httplib::DataSink& sink) {
            if (offset < archiveBytes.size())
                sink.write(archiveBytes.data() + offset, std::min<size_t>(4096, archiveBytes.size() - offset));
            else
                sink.done();
            return true;
        });
    });
    http.Get("/slow.zip", [this](const httplib::Request& request, httplib::Response& response) {
        // httplib passes the requested range as offset and length, so a resumed request continues
        // mid-archive; each call sleeps 20 ms and sends at most 1024 bytes, so 64 KiB takes 64
        // calls, over a second.
        if (request.has_header("Range")) ++rangeRequests;
        response.set_content_provider(archiveBytes.size(), "application/zip",
                                      [this](size_t offset, size_t length, httplib::DataSink& sink) {
                                          std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                          sink.write(archiveBytes.data() + offset, std::min<size_t>(1024, length));
                                          return true;
                                      });
    });
    http.Get("/endless", [](const httplib::Request&, httplib::Response& response) {
        // Writes 64 KiB pieces with no end until a write fails.
        response.set_chunked_content_provider("application/zip", [](size_t, httplib::DataSink& sink) {
            static const std::string chunk(64 * 1024, 'e');
            return sink.write(chunk.data(), chunk.size());
        });
    });
    http.Get("/huge", [](const httplib::Request&, httplib::Response& response) {
        // kHugeBodyBytes is announced up front while 1 KiB pieces trickle out every 20 ms, so the
        // length is known long before the body could arrive.
        response.set_content_provider(kHugeBodyBytes, "application/zip", [](size_t, size_t, httplib::DataSink& sink) {
            static const std::string chunk(1024, 'h');
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return sink.write(chunk.data(), chunk.size());
        });
    });
    http.Get("/files/(.+)", [this](const httplib::Request& request, httplib::Response& response) {
        // The path piece after /files/ picks a key in files; an unknown key gets a 404 with no
        // body.
        auto file = files.find(request.matches[1].str());
        if (file == files.end()) {
            response.status = 404;
            return;
        }
        response.set_content(file->second, "application/zip");
    });
    server.start();
}

std::vector<std::string> UpdateFixture::toastTexts() const {
    std::vector<std::string> texts;
    for (const auto& shown : toast::shownToasts()) texts.push_back(shown.text);
    return texts;
}

}  // namespace fendaro::test
