/*
 * Tests how update::installArchive puts a zip archive's entries into a live web folder. It covers
 * naming rules, broken archives, a file-size limit and killed processes. Each test works under a
 * TempDir root, with the live folder at Caches/www and the archive beside it, and compares Tree
 * snapshots. Results are checked for both one and several extraction threads. The staging folder
 * named by stagingFolderFor must be gone afterwards. Tests that need a size limit or a mid-install
 * kill run the install in a forked child.
 */
#include "Plugins/update/ArchiveInstaller.h"
#include "tests/support/TestSupport.h"
#include "tests/update/ArchiveMaker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using fendaro::test::kFolder;
using fendaro::test::makeZip;
using fendaro::test::snapshot;
using fendaro::test::TempDir;
using fendaro::test::Tree;
using fendaro::test::ZipEntry;

namespace {

// before is planted in the live folder, and after is the snapshot expected once the install is
// done.
struct InstallCase {
    std::string title;
    std::vector<ZipEntry> archive;
    Tree before;
    Tree after;
};

// The leading-slash case starts with an old index.html, to show the entry replaces the file inside
// the folder. The dot-dot case drops both a plain ../ and a/../../, which climbs out only after
// entering a, while ok.js beside them still installs.
const std::vector<InstallCase> kInstallCases = {
    {"backslashes separate folders", {{"css\\site.css", "body{}"}}, {}, {{"css", kFolder}, {"css/site.css", "body{}"}}},
    {"a folder entry makes a folder", {{"img/", ""}, {"fonts\\", ""}}, {}, {{"img", kFolder}, {"fonts", kFolder}}},
    {"parent folders are made first",
     {{"a/b/c.js", "c"}},
     {},
     {{"a", kFolder}, {"a/b", kFolder}, {"a/b/c.js", "c"}}},
    {"a leading slash stays inside", {{"/index.html", "new"}}, {{"index.html", "old"}}, {{"index.html", "new"}}},
    {"dot-dot entries are passed over",
     {{"../x.js", "x"}, {"a/../../y.js", "y"}, {"ok.js", "ok"}},
     {},
     {{"ok.js", "ok"}}},
    {"names that are not UTF-8 are passed over", {{"bad\xff.js", "x"}, {"ok.js", "ok"}}, {}, {{"ok.js", "ok"}}},
    {"existing files are replaced and others stay",
     {{"index.html", "new index"}, {"js/app.js", "new app"}},
     {{"index.html", "old index"}, {"js", kFolder}, {"js/app.js", "old app"}, {"js/keep.js", "keep"},
      {"version", "1.0"}},
     {{"index.html", "new index"}, {"js", kFolder}, {"js/app.js", "new app"}, {"js/keep.js", "keep"},
      {"version", "1.0"}}},
    {"a later entry of the same name wins", {{"v.txt", "first"}, {"v.txt", "second"}}, {}, {{"v.txt", "second"}}},
};

class ArchiveInstallerTest : public testing::Test {
protected:
    TempDir root{"fendaro-install"};
    std::string live = root / "Caches/www";
    std::string archive = root / "update.zip";

    // Everything in the root except the archive: what an install may touch.
    Tree everythingBeside() {
        // A snapshot of the whole root also shows a staging folder or any stray file; only the
        // archive, rewritten for each case, is taken out.
        Tree tree = snapshot(root.path());
        tree.erase("update.zip");
        return tree;
    }
};

TEST_F(ArchiveInstallerTest, InstallsEntriesByTheNamingRules) {
    for (unsigned threads : {1u, 4u}) {
        for (const auto& c : kInstallCases) {
            SCOPED_TRACE(c.title + ", threads " + std::to_string(threads));
            // Caches is wiped so that each case starts from its own before tree.
            fs::remove_all(root / "Caches");
            fendaro::test::plant(live, c.before);
            makeZip(archive, c.archive);

            EXPECT_TRUE(update::installArchive(archive, live, threads));

            EXPECT_EQ(snapshot(live), c.after);
            EXPECT_FALSE(fs::exists(update::stagingFolderFor(live)));
            EXPECT_EQ(snapshot(root / "Caches").size(), snapshot(live).size() + 1) << "nothing beside www";
        }
    }
}

TEST_F(ArchiveInstallerTest, MakesTheFolderWhenThereIsNone) {
    makeZip(archive, {{"index.html", "first"}});
    // The live folder does not exist yet; the install has to create it.
    ASSERT_TRUE(update::installArchive(archive, live));
    EXPECT_EQ(snapshot(live), (Tree{{"index.html", "first"}}));
}

TEST_F(ArchiveInstallerTest, RemovesAStagingFolderLeftByAnEarlierAttempt) {
    fendaro::test::plant(live, {{"index.html", "old"}});
    // The junk in the leftover staging folder must not reach the result: only app.js from the
    // archive joins the old index.html.
    fendaro::test::plant(update::stagingFolderFor(live), {{"half-written.js", "junk"}, {"index.html", "junk"}});
    makeZip(archive, {{"app.js", "new"}});

    ASSERT_TRUE(update::installArchive(archive, live));

    EXPECT_EQ(snapshot(live), (Tree{{"app.js", "new"}, {"index.html", "old"}}));
    EXPECT_FALSE(fs::exists(update::stagingFolderFor(live)));
}

// Every way an archive can fail leaves the live folder exactly as it was.
TEST_F(ArchiveInstallerTest, AFailedInstallLeavesTheFolderUntouched) {
    const Tree before = {{"index.html", "old index"}, {"js", kFolder}, {"js/app.js", "old app"}, {"version", "1"}};
    const std::string big(300000, 'b');
    struct FailureCase {
        std::string title;
        std::function<void(const std::string&)> makeArchive;
    };
    // The clash cases meet the before tree, where js is a folder and version a file. The './' and
    // '.' entries both name the live folder itself.
    const std::vector<FailureCase> failures = {
        {"not an archive", [](const std::string& path) { fendaro::test::writeFile(path, "<html>404</html>"); }},
        {"a truncated archive",
         [&](const std::string& path) {
             makeZip(path, {{"index.html", "new index"}, {"js/app.js", big}});
             std::string bytes = fendaro::test::readFile(path);
             // Cutting the archive at half loses its end, where a zip keeps its central directory.
             fendaro::test::writeFile(path, bytes.substr(0, bytes.size() / 2));
         }},
        // The big entry goes first, so the replaced index.html is written before
        // the damaged entry is found: it must not have been written through.
        {"an entry with a bad checksum",
         [&](const std::string& path) {
             makeZip(path, {{"index.html", big, true}, {"version", "DAMAGED-2", true}});
             fendaro::test::damageStoredEntry(path, "DAMAGED-2");
         }},
        {"a file where a folder stands", [](const std::string& path) { makeZip(path, {{"js", "not a folder"}}); }},
        {"a folder where a file stands", [](const std::string& path) { makeZip(path, {{"version/", ""}}); }},
        {"a file below a file", [](const std::string& path) { makeZip(path, {{"version/x.js", "x"}}); }},
        {"a file named like the folder itself", [](const std::string& path) { makeZip(path, {{"./", ""}, {".", "x"}}); }},
    };
    for (unsigned threads : {1u, 3u}) {
        for (const auto& failure : failures) {
            SCOPED_TRACE(failure.title + ", threads " + std::to_string(threads));
            fs::remove_all(root / "Caches");
            fendaro::test::plant(live, before);
            failure.makeArchive(archive);
            // Taken after the archive is written, so the comparison covers the live folder, Caches
            // and any staging folder, but not the archive.
            const Tree beside = everythingBeside();

            EXPECT_FALSE(update::installArchive(archive, live, threads));

            EXPECT_EQ(everythingBeside(), beside);
        }
    }
}

TEST_F(ArchiveInstallerTest, ExtractionFailsAtADamagedEntry) {
    makeZip(archive, {{"ok.js", "fine", true}, {"bad.js", "DAMAGED-1", true}});
    fendaro::test::damageStoredEntry(archive, "DAMAGED-1");
    fs::create_directories(live);
    // The damaged second entry makes extraction fail, even though ok.js comes before it.
    EXPECT_FALSE(update::extractArchive(archive, live, 1));
}

// A child process installs with a file-size limit, as on a full disk.
TEST_F(ArchiveInstallerTest, AFullDiskLeavesTheFolderUntouched) {
    const Tree before = {{"index.html", "old index"}, {"version", "1"}};
    fendaro::test::plant(live, before);
    // 4 << 20 is 4 MiB of zeros against the 1 MiB limit below: index.html fits, but big.bin cannot
    // be written.
    makeZip(archive, {{"index.html", "new index"}, {"big.bin", std::string(4 << 20, '\0')}});
    const Tree beside = everythingBeside();

    // The lambda returns true when the install failed.
    bool failed = fendaro::test::runWithFileSizeLimit(1 << 20, [&] { return !update::installArchive(archive, live); });

    EXPECT_TRUE(failed);
    EXPECT_EQ(everythingBeside(), beside);
}

// A child process installs a large archive and is killed at random moments;
// after each, the live folder is wholly old or wholly new.
TEST_F(ArchiveInstallerTest, AKilledInstallLeavesTheOldOrTheNewContent) {
    Tree oldTree{{"index.html", "old index"}, {"keep.txt", "kept"}}, newTree{{"keep.txt", "kept"}};
    std::vector<ZipEntry> entries;
    // The fixed seed makes entry sizes the same in every run; the kill moments also depend on the
    // measured duration.
    std::mt19937 random(7);
    for (int i = 0; i < 400; ++i) {
        std::string folder = "f" + std::to_string(i % 20);
        std::string name = folder + "/file" + std::to_string(i) + ".js";
        // Each file is 2000 to 31999 bytes of one letter, with 400 files spread over 20 folders.
        std::string data(2000 + random() % 30000, static_cast<char>('a' + i % 26));
        oldTree[folder] = kFolder;
        // The old tree has the same names with other content, so a half-done install shows up as a
        // mix of the two.
        oldTree[name] = "old " + name;
        newTree[folder] = kFolder;
        newTree[name] = data;
        entries.push_back({name, data});
    }
    // keep.txt is not in the archive, yet it appears in newTree, so files the archive does not
    // name must stay.
    newTree["index.html"] = "new index";
    entries.push_back({"index.html", "new index"});
    makeZip(archive, entries);

    auto installInChild = [&] {
        pid_t child = ::fork();
        // _exit ends the child without running the parent's exit handlers or test teardown; status
        // 0 means success.
        if (child == 0) ::_exit(update::installArchive(archive, live) ? 0 : 1);
        return child;
    };
    auto started = std::chrono::steady_clock::now();
    fendaro::test::plant(live, oldTree);
    int status = 0;
    ::waitpid(installInChild(), &status, 0);
    ASSERT_EQ(snapshot(live), newTree) << "a whole install works";
    auto duration = std::chrono::steady_clock::now() - started;

    // Kill moments are drawn evenly from zero to the measured duration, in microseconds, so kills
    // land anywhere in the install.
    std::uniform_int_distribution<long> moment(0, std::chrono::duration_cast<std::chrono::microseconds>(duration).count());
    int sawOld = 0, sawNew = 0;
    for (int run = 0; run < 8; ++run) {
        fs::remove_all(root / "Caches");
        fendaro::test::plant(live, oldTree);
        pid_t child = installInChild();
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        Tree now = snapshot(live);
        bool isOld = now == oldTree, isNew = now == newTree;
        EXPECT_TRUE(isOld || isNew) << "run " << run << ": " << now.size() << " items";
        sawOld += isOld;
        sawNew += isNew;
        // A separate archive name leaves the interrupted one as it is. This install must succeed
        // over whatever the kill left, including any staging folder.
        makeZip(archive + ".next", {{"after-crash.js", "x"}});
        ASSERT_TRUE(update::installArchive(archive + ".next", live)) << "the next install cleans up";
        EXPECT_FALSE(fs::exists(update::stagingFolderFor(live)));
    }
    // The counts are only recorded, not asserted, since timing decides which side each kill lands
    // on.
    RecordProperty("killedBeforeExchange", sawOld);
    RecordProperty("killedAfterExchange", sawNew);
}

}  // namespace
