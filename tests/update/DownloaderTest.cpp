/*
 * Drives the downloader end to end against the fixture's local server: each test starts a
 * transfer, pumps the main queue until the completion reports, then checks the cache tree, the
 * recorded toasts and the tmp folder. The fixture plants an old tree in the cache and serves a
 * fresh archive, so a success shows as a merge of both and a failure as the old tree untouched.
 * One test calls the progress callback directly to pin the rounding and repeat suppression; others
 * cover pausing and resuming, and two installs queued behind a held install thread.
 */
#include "platform/content/ArchiveInstaller.h"
#include "Plugins/update/dravoSessionDownLoad.h"
#include "platform/foundation/MainQueuePump.h"
#include "tests/update/UpdateFixture.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <optional>
#include <random>

namespace fs = std::filesystem;
using fendaro::test::kFolder;
using fendaro::test::snapshot;
using fendaro::test::Tree;
using testing::ElementsAre;
using testing::Not;
using testing::Contains;

namespace {

// Bytes that no compression shrinks.
std::string randomBytes(std::size_t count) {
    std::string bytes(count, '\0');
    // The fixed seed gives every run the same bytes, so the served archive and its progress steps
    // do not vary between runs.
    std::mt19937 random(3);
    for (auto& byte : bytes) byte = static_cast<char>(random());
    return bytes;
}

class DownloaderTest : public fendaro::test::UpdateFixture {
protected:
    std::shared_ptr<ui::View> view = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 480});
    // keep.js is absent from the served archive, so its survival after a success shows that an
    // install adds and replaces files without clearing the old tree.
    const Tree before{{"index.html", "old index"}, {"keep.js", "kept"}};

    void SetUp() override {
        UpdateFixture::SetUp();
        fendaro::test::plant(cache, before);
        serveArchive({{"index.html", "new index"}, {"js/app.js", std::string(20000, 'j')}});
    }

    // Starts a downloader and lets go of it; the outcome once its completion ran.
    std::optional<bool> download(const nlohmann::json& address, std::shared_ptr<ui::View> on) {
        std::optional<bool> outcome;
        dravoSessionDownLoad::init(std::move(on))->startDownloadUrl(address, [&](bool installed) {
            outcome = installed;
        });
        // If pumping stops before the completion runs, the empty optional compares equal to
        // neither true nor false, so the calling test fails instead of passing.
        platform::mainqueue::pumpUntil([&] { return outcome.has_value(); });
        return outcome;
    }
};

TEST_F(DownloaderTest, InstallsTheArchiveWithToastsInOrder) {
    EXPECT_EQ(download(server.url("/web.zip"), view), true);

    // Subfolders appear in the snapshot as kFolder entries next to their files.
    EXPECT_EQ(snapshot(cache), (Tree{{"index.html", "new index"},
                                     {"js", kFolder},
                                     {"js/app.js", std::string(20000, 'j')},
                                     {"keep.js", "kept"}}));
    auto texts = toastTexts();
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts.front(), "开始更新");
    // At least three toasts: the opening one, one or more progress toasts ending at 100%, and the
    // success toast last.
    EXPECT_EQ(texts[texts.size() - 2], "正在更新100%");
    EXPECT_EQ(texts.back(), "恭喜,更新成功");
    for (std::size_t i = 1; i + 1 < texts.size(); ++i) EXPECT_THAT(texts[i], testing::StartsWith("正在更新"));
    // Each toast was shown on the view handed to init, which the toast holds weakly.
    for (const auto& shown : toast::shownToasts()) EXPECT_EQ(shown.view.lock(), view);
}

TEST_F(DownloaderTest, WithoutAViewInstallsWithoutToasts) {
    EXPECT_EQ(download(server.url("/web.zip"), nullptr), true);

    EXPECT_EQ(fendaro::test::readFile(cache + "/index.html"), "new index");
    EXPECT_TRUE(toast::shownToasts().empty());
}

TEST_F(DownloaderTest, AnUnknownLengthShowsNoProgress) {
    EXPECT_EQ(download(server.url("/chunked"), view), true);

    // /chunked announces no length, so the downloader has no share to show and only the opening
    // and success toasts appear.
    EXPECT_THAT(toastTexts(), ElementsAre("开始更新", "恭喜,更新成功"));
}

// Every failure reaches the completion as such, shows no success toast and
// leaves the WebContentCache as it was.
TEST_F(DownloaderTest, AFailureIsReportedAndChangesNothing) {
    struct FailureCase {
        std::string title;
        nlohmann::json address;
    };
    const std::vector<FailureCase> failures = {
        {"an error page", server.url("/missing")},
        {"a page that is no archive", server.url("/page.html")},
        {"a transfer cut off halfway", server.url("/cut")},
        {"a closed port", "http://127.0.0.1:1/web.zip"},
        {"text that makes no URL", "http://127.0.0.1/ web.zip"},
        {"an empty address", ""},
        {"an address that is not text", 42},
        {"a scheme other than http", "file://" + home / "served.zip"},
        {"a length announced over the archive limit", server.url("/huge")},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.title);
        toast::shownToasts().clear();

        EXPECT_EQ(download(failure.address, view), false);

        EXPECT_EQ(snapshot(cache), before);
        EXPECT_THAT(toastTexts(), Not(Contains("恭喜,更新成功")));
        // The opening toast comes first even for addresses that never lead to a request, such as
        // the number 42 or the empty string.
        EXPECT_EQ(toastTexts().front(), "开始更新");
        // No partly written body or downloaded archive may be left in the tmp folder after a
        // failure.
        EXPECT_EQ(fendaro::test::transferFilesLeft(), 0u);
    }
}

TEST_F(DownloaderTest, ProgressToastsShowTheShareWritten) {
    struct ProgressCase {
        std::int64_t written, expected;
        std::optional<std::string> text;
    };
    // The cases run in order on one downloader, so each is judged against the share shown before
    // it: 512 of 2048 is exactly 25%; 513 of 2048 also rounds to 25% and is suppressed as a
    // repeat; 2 of 3 shows 67%, so shares round to nearest; an unknown length (-1) and 0 of 0 show
    // nothing.
    const std::vector<ProgressCase> cases = {
        {512, 2048, "正在更新25%"}, {513, 2048, std::nullopt}, {1, 3, "正在更新33%"},
        {2, 3, "正在更新67%"},      {3, 3, "正在更新100%"},    {5, -1, std::nullopt},
        {0, 0, std::nullopt},
    };
    auto downloader = dravoSessionDownLoad::init(view);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.written) + " of " + std::to_string(c.expected));
        toast::shownToasts().clear();
        // The task is made from no URL and this call wrote 1 byte; the toast follows the two
        // running totals.
        downloader->URLSessionDownloadTaskDidWriteDataTotalBytesWrittenTotalBytesExpectedToWrite(
            *downloader->session(), *downloader->session()->downloadTaskWithURL(std::nullopt), 1, c.written,
            c.expected);
        if (c.text)
            EXPECT_THAT(toastTexts(), ElementsAre(*c.text));
        else
            EXPECT_TRUE(toastTexts().empty());
    }
}

TEST_F(DownloaderTest, ALargeArchiveShowsOneToastPerShownShare) {
    replaceArchive({{"index.html", "new index"}, {"noise.bin", randomBytes(8 * 1024 * 1024), true}});

    EXPECT_EQ(download(server.url("/web.zip"), view), true);

    std::vector<std::string> progress;
    for (const auto& text : toastTexts())
        if (text.starts_with("正在更新")) progress.push_back(text);
    ASSERT_FALSE(progress.empty());
    // Shares run from 0% to 100%, so there are at most 101 distinct progress toasts, and no two in
    // a row may be the same.
    EXPECT_LE(progress.size(), 101u);
    EXPECT_EQ(progress.back(), "正在更新100%");
    for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_NE(progress[i], progress[i - 1]) << "toast " << i;
}

TEST_F(DownloaderTest, APausedTransferGoesOnWhereItStopped) {
    replaceArchive({{"index.html", "new index"}, {"noise.bin", randomBytes(64 * 1024), true}});
    std::optional<bool> outcome;
    auto downloader = dravoSessionDownLoad::init(view);
    downloader->startDownloadUrl(server.url("/slow.zip"), [&](bool installed) { outcome = installed; });
    // /slow.zip sends 1024 bytes every 20 ms, so the 64 KiB archive takes over a second; three
    // toasts mean the opening toast and at least two progress toasts, so the transfer is under way
    // when it is paused.
    ASSERT_TRUE(platform::mainqueue::pumpUntil([&] { return toast::shownToasts().size() >= 3; }));

    downloader->pause();
    ASSERT_TRUE(platform::mainqueue::pumpUntil([&] { return downloader->resumeData().has_value(); }));
    EXPECT_FALSE(outcome.has_value()) << "a pause is no failure";
    downloader->resume();
    EXPECT_FALSE(downloader->resumeData().has_value());
    ASSERT_TRUE(platform::mainqueue::pumpUntil([&] { return outcome.has_value(); }, std::chrono::seconds(30)));

    EXPECT_EQ(outcome, true);
    // Exactly one request carried a Range header: the resumed one, continuing from where the pause
    // left the body.
    EXPECT_EQ(rangeRequests.load(), 1);
    EXPECT_EQ(fendaro::test::readFile(cache + "/index.html"), "new index");
}

// Installs asked at once run one after the other: neither takes the other's
// staging folder, and both land whole.
TEST_F(DownloaderTest, TwoInstallsAskedAtOnceBothLand) {
    std::string second = home / "second.zip";
    fendaro::test::makeZip(second, {{"second.js", "second"}, {"js/more.js", "more"}});
    files["second.zip"] = fendaro::test::readFile(second);
    std::optional<bool> first, other;
    {
        // While the hold lives, both downloads can finish but neither install can start;
        // installsUnderWay reaching 2 shows both archives waiting in tmp. Leaving the block
        // destroys the hold and lets the installs run in turn.
        fendaro::test::InstallThreadHold hold;
        dravoSessionDownLoad::init(view)->startDownloadUrl(server.url("/web.zip"), [&](bool ok) { first = ok; });
        dravoSessionDownLoad::init(view)->startDownloadUrl(server.url("/files/second.zip"),
                                                         [&](bool ok) { other = ok; });
        ASSERT_TRUE(platform::mainqueue::pumpUntil([] { return fendaro::test::installsUnderWay() == 2; }));
    }
    ASSERT_TRUE(platform::mainqueue::pumpUntil([&] { return first && other; }));

    EXPECT_EQ(first, true);
    EXPECT_EQ(other, true);
    // js holds files from both archives, and keep.js from the old tree survives both installs.
    EXPECT_EQ(snapshot(cache), (Tree{{"index.html", "new index"},
                                     {"js", kFolder},
                                     {"js/app.js", std::string(20000, 'j')},
                                     {"js/more.js", "more"},
                                     {"keep.js", "kept"},
                                     {"second.js", "second"}}));
    // The staging folder goes away only after the installs report, so the install thread is
    // drained before checking it.
    fendaro::test::waitForInstallThread();
    EXPECT_FALSE(fs::exists(platform::content::stagingFolderFor(cache)));
}

TEST_F(DownloaderTest, ResumeWithoutResumeDataDoesNothing) {
    auto downloader = dravoSessionDownLoad::init(view);
    downloader->resume();
    // Without resume data no new task is made.
    EXPECT_EQ(downloader->downloadTask(), nullptr);
}

}  // namespace
