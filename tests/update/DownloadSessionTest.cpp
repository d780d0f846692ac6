/*
 * Exercises platform::DownloadSession through a delegate that logs each callback as a line and
 * records progress totals, errors and the body file. Each test makes a session, resumes one task
 * and pumps the main queue until the completion callback sets ended. It then checks the call
 * order: a run of progress, then finished with the status code, then complete or error. The
 * servers come from the fixture, or are built per test for redirects and a scripted 206 reply.
 */
#include "platform/foundation/DownloadSession.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/MainQueuePump.h"
#include "platform/foundation/Folders.h"
#include "tests/support/ScriptedServer.h"
#include "tests/update/UpdateFixture.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <filesystem>

namespace fs = std::filesystem;

using testing::ElementsAre;

namespace {

// Records every callback as one line, checking that each arrives on the main thread.
class RecordingDelegate : public platform::DownloadSessionDelegate {
public:
    // Callback log, in which consecutive progress callbacks collapse into one "progress" entry.
    std::vector<std::string> calls;
    // Read during the callback, because the temporary file is removed once the callback returns.
    std::string bodySeen;
    // Kept so a test can check afterwards that the file is gone.
    std::string bodyPath;
    bool offMainThread = false;
    // Set if any progress callback reports zero or fewer bytes written.
    bool emptyProgress = false;
    bool ended = false;
    int progressCalls = 0;
    // When set, the completion callback quits mainqueue::run, for the test that runs the real loop
    // instead of pumping.
    bool quitLoopAtEnd = false;
    // The last progress as (total written, total expected), where -1 means the expected total is
    // unknown.
    std::pair<std::int64_t, std::int64_t> lastProgress{0, 0};
    std::optional<platform::DownloadError> lastError;

    void URLSessionDownloadTaskDidFinishDownloadingToURL(platform::DownloadSession&, platform::DownloadTask& task,
                                                         const platform::Url& location) override {
        note("finished " + std::to_string(task.statusCode()));
        bodyPath = location.filePath();
        bodySeen = fendaro::test::readFile(bodyPath);
    }
    void URLSessionDownloadTaskDidWriteDataTotalBytesWrittenTotalBytesExpectedToWrite(
        platform::DownloadSession&, platform::DownloadTask&, std::int64_t written, std::int64_t total,
        std::int64_t expected) override {
        if (written <= 0) emptyProgress = true;
        // Progress may come any number of times; one line stands for a run of them.
        if (calls.empty() || calls.back() != "progress") note("progress");
        if (!platform::mainqueue::isMainThread()) offMainThread = true;
        lastProgress = {total, expected};
        ++progressCalls;
    }
    void URLSessionTaskDidCompleteWithError(platform::DownloadSession&, platform::DownloadTask&,
                                            const std::optional<platform::DownloadError>& error) override {
        note(error ? "error" : "complete");
        lastError = error;
        ended = true;
        if (quitLoopAtEnd) platform::mainqueue::quit();
    }

private:
    void note(const std::string& call) {
        if (!platform::mainqueue::isMainThread()) offMainThread = true;
        calls.push_back(call);
    }
};

class DownloadSessionTest : public fendaro::test::UpdateFixture {
protected:
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();

    void SetUp() override {
        UpdateFixture::SetUp();
        // A stored 200000-byte entry, so the served archive is a little over 200000 bytes; the
        // limit cases depend on this size.
        serveArchive({{"data.bin", std::string(200000, 'x'), true}});
    }

    // The session stays in scope until the completion callback has set ended.
    void fetch(const std::string& path, platform::DownloadLimits limits = {}) {
        auto session = platform::DownloadSession::make(delegate, limits);
        session->downloadTaskWithURL(platform::Url::fromString(server.url(path)))->resume();
        ASSERT_TRUE(platform::mainqueue::pumpUntil([&] { return delegate->ended; }));
    }
};

// A 200 body arrives as one run of progress, then the temporary file, then completion, all on the
// main thread. At the end, written and expected both equal the archive size.
TEST_F(DownloadSessionTest, TheBodyArrivesInATemporaryFileAfterItsProgress) {
    fetch("/web.zip");

    EXPECT_THAT(delegate->calls, ElementsAre("progress", "finished 200", "complete"));
    EXPECT_FALSE(delegate->offMainThread);
    EXPECT_FALSE(delegate->emptyProgress);
    auto size = static_cast<std::int64_t>(archiveBytes.size());
    EXPECT_EQ(delegate->lastProgress, std::make_pair(size, size));
    EXPECT_EQ(delegate->bodySeen, archiveBytes);
    EXPECT_FALSE(std::filesystem::exists(delegate->bodyPath)) << "removed once the callback returned";
}

// On the application's main loop, which sleeps until a post wakes it, a post per
// piece of the body would be delivered as soon as it was made.
TEST_F(DownloadSessionTest, ALargeBodyIsReportedOncePerHundredthOfItsLength) {
    // 32 MiB reported once per hundredth is about 335544 bytes per call, so there are at most 100
    // progress callbacks plus one.
    replaceArchive({{"data.bin", std::string(32 * 1024 * 1024, 'x'), true}});
    delegate->quitLoopAtEnd = true;

    platform::DownloadSession::make(delegate)
        ->downloadTaskWithURL(platform::Url::fromString(server.url("/web.zip")))
        ->resume();
    // Runs the real main loop instead of a pump; the delegate quits it at completion.
    platform::mainqueue::run();

    EXPECT_LE(delegate->progressCalls, 101);
    auto size = static_cast<std::int64_t>(archiveBytes.size());
    EXPECT_EQ(delegate->lastProgress, std::make_pair(size, size));
}

TEST_F(DownloadSessionTest, AnErrorStatusIsStillABody) {
    fetch("/missing");
    // A 404 is not an error: its body still reaches the finished callback.
    EXPECT_THAT(delegate->calls, ElementsAre("progress", "finished 404", "complete"));
}

TEST_F(DownloadSessionTest, AnUnannouncedLengthIsReportedAsUnknown) {
    fetch("/chunked");
    // A chunked reply has no Content-Length, so expected is -1 while total still counts every
    // byte.
    EXPECT_EQ(delegate->lastProgress, std::make_pair(static_cast<std::int64_t>(archiveBytes.size()), std::int64_t{-1}));
}

TEST_F(DownloadSessionTest, FollowsTenRedirectsButNotEleven) {
    fendaro::test::LocalHttpServer hops;
    // /hops/N redirects to /hops/N-1, and /hops/1 redirects to the archive, so /hops/10 makes
    // exactly ten redirects.
    hops.server().Get(R"(/hops/(\d+))", [this](const httplib::Request& request, httplib::Response& response) {
        int left = std::stoi(request.matches[1]);
        response.set_redirect(left > 1 ? "/hops/" + std::to_string(left - 1) : server.url("/web.zip"));
    });
    hops.start();
    struct Case {
        int redirects;
        std::string end;
    } const cases[] = {{10, "complete"}, {11, "error"}};
    for (const auto& c : cases) {
        // A fresh delegate for each case, so calls and ended start clean.
        delegate = std::make_shared<RecordingDelegate>();
        auto session = platform::DownloadSession::make(delegate);
        session->downloadTaskWithURL(platform::Url::fromString(hops.url("/hops/" + std::to_string(c.redirects))))
            ->resume();
        ASSERT_TRUE(platform::mainqueue::pumpUntil([&] { return delegate->ended; }));
        EXPECT_EQ(delegate->calls.back(), c.end) << c.redirects;
    }
}

// A resumed transfer whose server announces a length that, added to what is
// already here, passes the largest size: the length counts as unknown.
TEST_F(DownloadSessionTest, AResumedLengthPastTheLargestSizeIsUnknown) {
    // 12 bytes already on disk plus an announced INT64_MAX would overflow 64 bits, so expected is
    // -1. Total is 12 plus the 10 bytes of "more bytes", which is 22.
    fendaro::test::ScriptedServer hostile(
        {{std::chrono::milliseconds(0),
          "HTTP/1.1 206 Partial Content\r\nContent-Length: 9223372036854775807\r\n\r\nmore bytes"}});
    std::filesystem::create_directories(platform::folders::tmp());
    std::string body = platform::joinPath(platform::folders::tmp(), "download-resumed");
    fendaro::test::writeFile(body, "already here");
    // The resume data names the URL, the partial file, and how many of its bytes are already
    // downloaded; offset 12 is the length of "already here".
    nlohmann::json resumeData = {{"url", hostile.url("/web.zip")}, {"path", body}, {"offset", 12}};

    auto session = platform::DownloadSession::make(delegate);
    session->downloadTaskWithResumeData(resumeData.dump())->resume();
    ASSERT_TRUE(platform::mainqueue::pumpUntil([&] { return delegate->ended; }));

    EXPECT_EQ(delegate->lastProgress, std::make_pair(std::int64_t{22}, std::int64_t{-1}));
    EXPECT_EQ(delegate->calls.back(), "error");
}

// A body past the session's limit, one announced over it, and one that would
// leave too little room each end the task with an error, and the partial body
// goes; a body at the limit arrives.
TEST_F(DownloadSessionTest, ABodyPastTheLimitsFailsAndLeavesNothing) {
    using Code = platform::DownloadError::Code;
    constexpr std::int64_t atMost = 200000 + 200;  // the stored entry and its headers
    struct LimitCase {
        std::string title, path;
        platform::DownloadLimits limits;
        std::optional<Code> error;
    };
    // DownloadLimits takes the body limit first. Raising the second field to UINT64_MAX / 2 makes
    // the room check fail with FileSystem. A limit of 200000 is just under the archive's size, and
    // atMost is just over it.
    const std::vector<LimitCase> cases = {
        {"an endless body", "/endless", {1 << 20, 0}, Code::TooLarge},
        {"a length announced over the limit", "/huge", {1 << 20, 0}, Code::TooLarge},
        {"a body that would leave too little room", "/web.zip", {INT64_MAX, UINT64_MAX / 2}, Code::FileSystem},
        {"a body just over the limit", "/web.zip", {200000, 0}, Code::TooLarge},
        {"a body within the limit", "/web.zip", {atMost, 0}, std::nullopt},
    };
    // Guards the last case: if the served archive grew past atMost, that case would fail for the
    // wrong reason.
    ASSERT_LT(fs::file_size(home / "served.zip"), static_cast<std::uintmax_t>(atMost));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        delegate = std::make_shared<RecordingDelegate>();

        fetch(c.path, c.limits);

        ASSERT_EQ(delegate->lastError.has_value(), c.error.has_value());
        if (c.error) {
            EXPECT_EQ(delegate->lastError->code, *c.error) << delegate->lastError->description;
            // A failed task never hands a body to the finished callback.
            EXPECT_THAT(delegate->calls, testing::Not(testing::Contains(testing::StartsWith("finished"))));
        }
        // No partial transfer file survives a case, failed or not.
        EXPECT_EQ(fendaro::test::transferFilesLeft(), 0u);
    }
}

TEST_F(DownloadSessionTest, TasksThatCannotRunEndWithAnError) {
    auto session = platform::DownloadSession::make(delegate);
    // Three tasks that cannot run: one with no URL, one whose resume data is not JSON, and one
    // whose resume data points at a system file. Each still ends with one error callback.
    for (auto task : {session->downloadTaskWithURL(std::nullopt), session->downloadTaskWithResumeData("{damaged"),
                      session->downloadTaskWithResumeData(
                          R"({"url":"http://127.0.0.1/x","path":"/etc/passwd","offset":3})")}) {
        // Reset for each task, so each pump waits for that task's own completion.
        delegate->ended = false;
        task->resume();
        ASSERT_TRUE(platform::mainqueue::pumpUntil([&] { return delegate->ended; }));
    }
    EXPECT_THAT(delegate->calls, ElementsAre("error", "error", "error"));
}

}  // namespace
