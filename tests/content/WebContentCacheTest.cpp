/*
 * Tests WebContentCache, which seeds the cache's www from the app package and installs downloaded
 * archives on a shared install queue, reporting each outcome through a callback. Each test runs
 * under a temporary home and a test app package whose www holds the packaged tree. Outcomes are
 * awaited by pumping the main queue until the callbacks have run, and waitForInstallThread waits
 * for work on the install queue before a check or the end of a test.
 */
#include "platform/content/ArchiveInstaller.h"
#include "platform/content/InstallQueue.h"
#include "platform/content/WebContentCache.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/LogCapture.h"
#include "platform/foundation/MainQueuePump.h"
#include "tests/support/AppPackage.h"
#include "tests/support/TestSupport.h"
#include "tests/update/ArchiveMaker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>

namespace fs = std::filesystem;
using fendaro::test::kFolder;
using fendaro::test::makeZip;
using fendaro::test::snapshot;
using fendaro::test::Tree;
using fendaro::test::ZipEntry;
using platform::content::WebContentCache;

namespace {

// Blocks until a task posted now runs on the shared install queue; used to wait for work queued
// there, such as the removal of old content.
void waitForInstallThread() {
    std::promise<void> reached;
    platform::content::InstallQueue::shared().post([&reached] { reached.set_value(); });
    reached.get_future().wait();
}

class WebContentCacheTest : public testing::Test {
protected:
    fendaro::test::TempHome home;
    fendaro::test::AppPackage package;
    fendaro::test::TempDir work{"fendaro-cache-work"};
    const Tree packaged{{"index.html", "packaged"}, {"version", "1"}, {"js", kFolder}, {"js/app.js", "app"}};

    void SetUp() override {
        // Only files are written; folders such as js arise from their files' paths.
        for (const auto& [name, content] : packaged)
            if (content != kFolder) package.writeWww(name, content);
    }

    // A downloaded archive in the tmp folder, as the download session leaves it.
    std::string downloaded(const std::string& name, const std::vector<ZipEntry>& entries) {
        // The tmp folder may not exist yet under the temporary home.
        fs::create_directories(platform::folders::tmp());
        std::string path = platform::joinPath(platform::folders::tmp(), "download-" + name);
        makeZip(path, entries);
        return path;
    }
};

// Both paths come from the temporary home and the test package.
TEST_F(WebContentCacheTest, ThePathIsTheWwwOfTheCachesFolder) {
    EXPECT_EQ(WebContentCache::path(), home.cacheWww());
    EXPECT_EQ(WebContentCache::packagedPath(), package.wwwPath());
}

// Two installs asked while the main thread is busy: the second stages from
// the first's result, its deletes included, so the cache ends as the two run
// one after the other, and the outcomes come in order.
TEST_F(WebContentCacheTest, TwoQueuedInstallsEqualTheTwoRunOneAfterTheOther) {
    // Seeded first, so the cache starts as the packaged tree.
    WebContentCache::seedIfMissing();
    std::string filler;
    // A long list, with 2000 matching files planted below, gives the first install real work to do
    // before the second is asked.
    for (int i = 0; i < 2000; ++i) filler += "gone/f" + std::to_string(i) + ".js\n";
    std::vector<ZipEntry> first{{"deleteFiles", filler + "js/app.js\n"}, {"first.js", "1"}};
    std::vector<ZipEntry> second{{"second.js", "2"}, {"index.html", "second index"}};
    for (int i = 0; i < 2000; ++i)
        fendaro::test::writeFile(home.cacheWww() + "/gone/f" + std::to_string(i) + ".js", "x");

    // The reference: a copy of the cache with both archives installed directly, one after the
    // other.
    const std::string sequential = work / "sequential";
    fs::copy(home.cacheWww(), sequential, fs::copy_options::recursive);
    makeZip(work / "first.zip", first);
    makeZip(work / "second.zip", second);
    ASSERT_TRUE(platform::content::installArchive(work / "first.zip", sequential, 2, {}, nullptr, {"", true}));
    ASSERT_TRUE(platform::content::installArchive(work / "second.zip", sequential, 2, {}, nullptr, {"", true}));

    std::vector<std::string> outcomes;
    // Both installs are asked back to back, without pumping in between.
    WebContentCache::install({downloaded("first", first), true},
                             [&](bool installed, const std::string&) { outcomes.push_back(installed ? "1" : "-"); });
    WebContentCache::install({downloaded("second", second), true},
                             [&](bool installed, const std::string&) { outcomes.push_back(installed ? "2" : "-"); });
    waitForInstallThread();
    // The outcomes arrive only as the main queue is pumped; pumpUntil fails if they never come.
    ASSERT_TRUE(platform::mainqueue::pumpUntil([&] { return outcomes.size() == 2; }));

    EXPECT_EQ(outcomes, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(snapshot(home.cacheWww()), snapshot(sequential));
    // The first archive's list removed js/app.js, and the second, staged from that result, must
    // not bring it back.
    EXPECT_FALSE(fs::exists(home.cacheWww() + "/js/app.js"));
    EXPECT_TRUE(fs::is_empty(platform::folders::tmp())) << "the waiting archives are removed";
    // Waits again so the removal of old content queued after the installs has run before the
    // staging folder is checked.
    waitForInstallThread();
    EXPECT_FALSE(fs::exists(platform::content::stagingFolderFor(home.cacheWww())));
}

// With no cache (a seed that failed, a cache removed), an install never leaves
// a cache holding the archive alone.
TEST_F(WebContentCacheTest, AnInstallWithoutACacheStartsFromThePackage) {
    // No seed here, so there is no cache before the install.
    std::optional<bool> outcome;
    WebContentCache::install({downloaded("a", {{"new.js", "new"}, {"deleteFiles", "version\n"}}), true},
                             [&](bool installed, const std::string&) { outcome = installed; });
    ASSERT_TRUE(platform::mainqueue::pumpUntil([&] { return outcome.has_value(); }));

    // The package minus the listed version file, plus the new file and the list.
    Tree expected = packaged;
    expected.erase("version");
    expected["new.js"] = "new";
    expected["deleteFiles"] = "version\n";
    EXPECT_EQ(outcome, true);
    EXPECT_EQ(snapshot(home.cacheWww()), expected);
    // Lets queued work on the install thread finish before the test ends.
    waitForInstallThread();
}

TEST_F(WebContentCacheTest, AFailedSeedLeavesNoCacheAndSaysWhyInOneLine) {
    // Removes the packaged www so the seed has nothing to copy.
    fs::remove_all(package.wwwPath());
    platform::LogCapture log;

    WebContentCache::seedIfMissing();

    EXPECT_FALSE(fs::exists(home.cacheWww()));
    // The seeding folder must not be left behind either.
    EXPECT_FALSE(fs::exists(home.cacheWww() + ".seeding"));
    // Exactly one log line, naming the packaged path.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains("The web-content cache was not seeded: no packaged web content at " + package.wwwPath()));
}

}  // namespace
