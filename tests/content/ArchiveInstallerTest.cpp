/*
 * Tests the archive installer by planting a tree in a temporary live folder, building a zip with
 * the test helpers, running installArchive or one of its variants, and comparing snapshots of the
 * folder with the expected tree. Table-driven cases cover the naming rules, failures of every
 * kind, size and count limits, links in the live folder and delete lists, and many run with one
 * and with several threads. The fixture's killInstallsAtRandomMoments forks children that install
 * and are killed part-way, then checks that the folder is wholly old or wholly new. Loops that
 * reuse the fixture remove the Caches folder first, so no case inherits another's result or
 * staging folder.
 */
#include "platform/content/ArchiveInstaller.h"
#include "platform/foundation/LogCapture.h"
#include "platform/foundation/Process.h"
#include "tests/support/TestSupport.h"
#include "tests/update/ArchiveMaker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>
#include <signal.h>
#include <sys/resource.h>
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

// One naming case: the archive's entries, the live tree planted before the install, and the tree
// the live folder must hold after it. kFolder as a value marks a folder rather than file content.
struct InstallCase {
    std::string title;
    std::vector<ZipEntry> archive;
    Tree before;
    Tree after;
};

// Trees name every folder explicitly, so an expected tree must list each parent folder: for
// a/b/c.js the case lists a and a/b as well. Each case runs with one and with four threads.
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
    {"a file replaces a folder",
     {{"js", "now a file"}},
     {{"js", kFolder}, {"js/app.js", "old app"}, {"js/sub", kFolder}, {"js/sub/x.js", "x"}},
     {{"js", "now a file"}}},
    {"a folder replaces a file", {{"version/", ""}}, {{"version", "1"}}, {{"version", kFolder}}},
    {"a file below what was a file", {{"version/x.js", "x"}}, {{"version", "1"}},
     {{"version", kFolder}, {"version/x.js", "x"}}},
};

// Each test gets its own temporary root. The live folder is Caches/www below it and the archive
// sits beside Caches, so removing Caches clears every install result while keeping the archive.
class ArchiveInstallerTest : public testing::Test {
protected:
    TempDir root{"fendaro-install"};
    // Not created here: tests plant it, or leave it absent to check that an install makes it.
    std::string live = root / "Caches/www";
    std::string archive = root / "update.zip";

    // Everything in the root except the archive: what an install may touch.
    Tree everythingBeside() {
        // The archive is erased by its name relative to the root, so any other change under the
        // root, such as a staging folder left beside www or a file written outside, shows up in a
        // comparison.
        Tree tree = snapshot(root.path());
        tree.erase("update.zip");
        return tree;
    }

    // Installs in a child process once whole, to learn how long it takes,
    // then kills a child's install at eight random moments of that time; after
    // each kill the folder must hold the old tree or the new one, never a mix.
    // Records how many kills landed before and after the exchange.
    void killInstallsAtRandomMoments(const Tree& oldTree, const Tree& newTree, const std::function<bool()>& install,
                                     unsigned seed, const std::function<void()>& afterEachKill = {}) {
        // The child exits 0 or 1 by the install's result; _exit skips the child's copy of the test
        // teardown and atexit handlers, which would otherwise run twice.
        auto installInChild = [&] {
            pid_t child = ::fork();
            if (child == 0) ::_exit(install() ? 0 : 1);
            return child;
        };
        // The timing run starts from the old tree, as each killed run does, so the measured
        // duration covers the same work a kill interrupts.
        fendaro::test::plant(live, oldTree);
        auto started = std::chrono::steady_clock::now();
        int status = 0;
        ::waitpid(installInChild(), &status, 0);
        auto duration = std::chrono::steady_clock::now() - started;
        // An assertion failure here returns from this helper only, skipping the kill runs, which
        // would mean nothing if a whole install does not give the new tree.
        ASSERT_EQ(snapshot(live), newTree) << "a whole install works";

        std::mt19937 random(seed);
        auto microseconds = std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
        // Moments are drawn uniformly from zero to the measured duration in microseconds, both
        // ends included: a 40000 µs install gives kills from 0 to 40 ms after the fork. A kill
        // that lands after the child has finished finds the new tree.
        std::uniform_int_distribution<long> moment(0, microseconds);
        int sawOld = 0, sawNew = 0;
        for (int run = 0; run < 8; ++run) {
            // Each run starts from a fresh Caches, so whatever a previous kill left, staging
            // folder included, cannot affect this run.
            fs::remove_all(root / "Caches");
            fendaro::test::plant(live, oldTree);
            pid_t child = installInChild();
            // A very short sleep may kill the child before its install begins, which must leave
            // the old tree.
            std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            Tree now = snapshot(live);
            // Trees compare as whole maps, so a single extra, missing or changed item makes the
            // state neither old nor new and fails the run.
            bool isOld = now == oldTree, isNew = now == newTree;
            EXPECT_TRUE(isOld || isNew) << "run " << run << ": " << now.size() << " items";
            sawOld += isOld;
            sawNew += isNew;
            // Called before the next run's cleanup, so the hook sees exactly what the kill left,
            // including any staging folder.
            if (afterEachKill) afterEachKill();
        }
        // The counts only describe where the kills landed; neither is asserted, since random
        // moments may all fall on one side of the exchange.
        RecordProperty("killedBeforeExchange", sawOld);
        RecordProperty("killedAfterExchange", sawNew);
    }
};

TEST_F(ArchiveInstallerTest, InstallsEntriesByTheNamingRules) {
    // Every case runs with one and with four threads, so the naming rules cannot depend on how
    // entries are split between threads.
    for (unsigned threads : {1u, 4u}) {
        for (const auto& c : kInstallCases) {
            SCOPED_TRACE(c.title + ", threads " + std::to_string(threads));
            // Each case starts from an empty Caches so a previous case's content or staging folder
            // cannot pass for this one's result.
            fs::remove_all(root / "Caches");
            fendaro::test::plant(live, c.before);
            makeZip(archive, c.archive);

            EXPECT_TRUE(platform::content::installArchive(archive, live, threads));

            EXPECT_EQ(snapshot(live), c.after);
            EXPECT_FALSE(fs::exists(platform::content::stagingFolderFor(live)));
            EXPECT_EQ(snapshot(root / "Caches").size(), snapshot(live).size() + 1) << "nothing beside www";
        }
    }
}

// Neither Caches nor www exists here, so the install must create the whole path.
TEST_F(ArchiveInstallerTest, MakesTheFolderWhenThereIsNone) {
    makeZip(archive, {{"index.html", "first"}});
    ASSERT_TRUE(platform::content::installArchive(archive, live));
    EXPECT_EQ(snapshot(live), (Tree{{"index.html", "first"}}));
}

// A leftover staging folder must be discarded, not merged: its junk index.html must not replace
// the live one, and half-written.js must not appear in the result.
TEST_F(ArchiveInstallerTest, RemovesAStagingFolderLeftByAnEarlierAttempt) {
    fendaro::test::plant(live, {{"index.html", "old"}});
    fendaro::test::plant(platform::content::stagingFolderFor(live), {{"half-written.js", "junk"}, {"index.html", "junk"}});
    makeZip(archive, {{"app.js", "new"}});

    ASSERT_TRUE(platform::content::installArchive(archive, live));

    EXPECT_EQ(snapshot(live), (Tree{{"app.js", "new"}, {"index.html", "old"}}));
    EXPECT_FALSE(fs::exists(platform::content::stagingFolderFor(live)));
}

// The old tree can outlast the report of the install: it waits in the staging
// folder, apart from the new content, until it is removed.
TEST_F(ArchiveInstallerTest, TheOldContentCanBeRemovedAfterTheInstall) {
    fendaro::test::plant(live, {{"index.html", "old"}, {"kept.js", "kept"}});
    makeZip(archive, {{"index.html", "new"}});

    // Unlike installArchive, this variant leaves the old tree in the staging folder, which the
    // next lines check before removing it.
    ASSERT_TRUE(platform::content::installArchiveKeepingOld(archive, live, 2));

    EXPECT_EQ(snapshot(live), (Tree{{"index.html", "new"}, {"kept.js", "kept"}}));
    EXPECT_EQ(snapshot(platform::content::stagingFolderFor(live)), (Tree{{"index.html", "old"}, {"kept.js", "kept"}}));
    // After removal the staging folder is gone and the live folder is unchanged, so removal
    // touches only the old tree.
    platform::content::removeOldContent(live, 2);
    EXPECT_FALSE(fs::exists(platform::content::stagingFolderFor(live)));
    EXPECT_EQ(snapshot(live), (Tree{{"index.html", "new"}, {"kept.js", "kept"}}));
}

// Every way an archive can fail leaves the live folder exactly as it was.
TEST_F(ArchiveInstallerTest, AFailedInstallLeavesTheFolderUntouched) {
    const Tree before = {{"index.html", "old index"}, {"js", kFolder}, {"js/app.js", "old app"}, {"version", "1"}};
    // Shared by the truncated and checksum cases as an entry large enough that the install has
    // work under way before the broken part is reached.
    const std::string big(300000, 'b');
    // makeArchive puts something at the archive path: random bytes, an empty file, a folder, or a
    // zip broken in one way.
    struct FailureCase {
        std::string title;
        std::function<void(const std::string&)> makeArchive;
    };
    const std::vector<FailureCase> failures = {
        {"not an archive", [](const std::string& path) { fendaro::test::writeFile(path, "<html>404</html>"); }},
        {"an empty file", [](const std::string& path) { fendaro::test::writeFile(path, ""); }},
        {"a folder in the archive's place", [](const std::string& path) { fs::create_directory(path); }},
        {"a truncated archive",
         [&](const std::string& path) {
             makeZip(path, {{"index.html", "new index"}, {"js/app.js", big}});
             std::string bytes = fendaro::test::readFile(path);
             // Keeping only the first half of the bytes cuts off at least the end of the archive,
             // where a zip keeps its central directory.
             fendaro::test::writeFile(path, bytes.substr(0, bytes.size() / 2));
         }},
        // The big entry goes first, so the replaced index.html is written before
        // the damaged entry is found: it must not have been written through.
        {"an entry with a bad checksum",
         [&](const std::string& path) {
             // The marker text DAMAGED-2 is how damageStoredEntry finds the entry to damage; both
             // entries set the third field, as every use of damageStoredEntry here does.
             makeZip(path, {{"index.html", big, true}, {"version", "DAMAGED-2", true}});
             fendaro::test::damageStoredEntry(path, "DAMAGED-2");
         }},
        {"one path as a file and a folder",
         [](const std::string& path) { makeZip(path, {{"new.js", "x"}, {"new.js/inner.js", "y"}}); }},
        {"one path as a folder and a file",
         [](const std::string& path) { makeZip(path, {{"new/", ""}, {"new", "x"}}); }},
        {"a file named like the folder itself", [](const std::string& path) { makeZip(path, {{"./", ""}, {".", "x"}}); }},
    };
    // Failures are tried with one and with three threads, so a damaged entry handled by another
    // thread must still stop the whole install.
    for (unsigned threads : {1u, 3u}) {
        for (const auto& failure : failures) {
            SCOPED_TRACE(failure.title + ", threads " + std::to_string(threads));
            fs::remove_all(root / "Caches");
            fendaro::test::plant(live, before);
            // remove_all because the folder case leaves a folder at the archive path for the next
            // case.
            fs::remove_all(archive);
            failure.makeArchive(archive);
            // Taken after the archive is made, so only changes made by the install show up; the
            // whole root is compared, so a leftover staging folder also fails the case.
            const Tree beside = everythingBeside();

            std::string cause;
            // Empty braces pass default limits, and the last argument receives the cause of the
            // failure.
            EXPECT_FALSE(platform::content::installArchive(archive, live, threads, {}, &cause));

            EXPECT_EQ(everythingBeside(), beside);
            // Every failure must give a cause, whatever stage it fails at.
            EXPECT_FALSE(cause.empty());
        }
    }
}

// Extracts straight into a folder rather than installing; only the false result is checked, not
// what was written before the damaged entry.
TEST_F(ArchiveInstallerTest, ExtractionFailsAtADamagedEntry) {
    makeZip(archive, {{"ok.js", "fine", true}, {"bad.js", "DAMAGED-1", true}});
    fendaro::test::damageStoredEntry(archive, "DAMAGED-1");
    fs::create_directories(live);
    EXPECT_FALSE(platform::content::extractArchive(archive, live, 1));
}

// Each failure names its entry and its error.
TEST_F(ArchiveInstallerTest, AFailedInstallSaysWhichEntryAndWhy) {
    // fragments are substrings the cause must contain, such as the quoted entry name and a word
    // for the error.
    struct CauseCase {
        std::string title;
        std::vector<ZipEntry> archive;
        std::vector<std::string> fragments;
    };
    const std::vector<CauseCase> cases = {
        {"a damaged entry", {{"ok.js", "fine", true}, {"bad.js", "DAMAGED-3", true}}, {"\"bad.js\"", "checksum"}},
        {"a path as a file and a folder", {{"a.js", "x"}, {"a.js/b.js", "y"}}, {"\"a.js/b.js\"", "a file"}},
    };
    // Planted once for both cases, since a failed install leaves the live folder as it was.
    fendaro::test::plant(live, {{"index.html", "old"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        makeZip(archive, c.archive);
        // Only the first archive is damaged, matched by its title; the second is a whole zip that
        // fails on its names alone.
        if (c.title == "a damaged entry") fendaro::test::damageStoredEntry(archive, "DAMAGED-3");
        std::string cause;
        EXPECT_FALSE(platform::content::installArchive(archive, live, 1, {}, &cause));
        // Each fragment must occur somewhere in the cause: for the damaged entry both "bad.js"
        // with its quotes and checksum.
        for (const auto& fragment : c.fragments) EXPECT_NE(cause.find(fragment), std::string::npos) << cause;
    }
}

// Each limit refuses an archive just over it, whole, and accepts one at it.
TEST_F(ArchiveInstallerTest, AnArchiveOverALimitIsRefusedWhole) {
    platform::content::ArchiveLimits limits;
    limits.maxUnpackedBytes = 1000;
    limits.maxEntries = 4;
    limits.maxNameBytes = 20;
    limits.maxDepth = 3;
    // Zero keeps the free-space check from refusing these small archives, so only the four limits
    // above are tested.
    limits.keepFreeBytes = 0;
    struct LimitCase {
        std::string title;
        std::vector<ZipEntry> atLimit, overLimit;
        std::string fragment;
    };
    // At and over each limit: 600 + 400 = 1000 bytes is at the byte limit and 600 + 401 = 1001
    // over it; four entries are at the entry limit, and a fifth ../5 is passed over by the naming
    // rules yet still counted; 20 and 21 bytes of name; a/b/c.js and d/e/f/ are three names deep
    // and a/b/c/d.js four.
    const std::vector<LimitCase> cases = {
        {"unpacked bytes",
         {{"a.bin", std::string(600, '\0')}, {"b.bin", std::string(400, '\0')}},
         {{"a.bin", std::string(600, '\0')}, {"b.bin", std::string(401, '\0')}},
         "1000 bytes"},
        {"entries",
         {{"1", "x"}, {"2/", ""}, {"3", "x"}, {"4", "x"}},
         {{"1", "x"}, {"2/", ""}, {"3", "x"}, {"4", "x"}, {"../5", "passed over, but counted"}},
         "4 entries"},
        {"name length", {{std::string(20, 'n'), "x"}}, {{std::string(21, 'n'), "x"}}, "21 bytes"},
        {"depth", {{"a/b/c.js", "x"}, {"d/e/f/", ""}}, {{"a/b/c/d.js", "x"}}, "3 names deep"},
    };
    const Tree before = {{"index.html", "old"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        fs::remove_all(root / "Caches");
        fendaro::test::plant(live, before);
        // The over-limit archive is tried first, then the at-limit one is installed over the same
        // untouched tree, reusing the cause string.
        makeZip(archive, c.overLimit);
        std::string cause;

        EXPECT_FALSE(platform::content::installArchive(archive, live, 2, limits, &cause));

        // Refused whole: not even an entry under the limit is written.
        EXPECT_EQ(snapshot(live), before);
        EXPECT_NE(cause.find(c.fragment), std::string::npos) << cause;
        makeZip(archive, c.atLimit);
        // Streaming the cause shows why an at-limit archive was refused, if it is.
        EXPECT_TRUE(platform::content::installArchive(archive, live, 2, limits, &cause)) << cause;
    }
}

// The free space of the cache's file system counts too.
TEST_F(ArchiveInstallerTest, AnArchiveThatWouldNotLeaveRoomIsRefused) {
    fendaro::test::plant(live, {{"index.html", "old"}});
    makeZip(archive, {{"index.html", "new"}});
    platform::content::ArchiveLimits limits;
    // A reserve close to the largest uint64_t, more free space than any file system has, so the
    // check refuses even this tiny archive.
    limits.keepFreeBytes = std::numeric_limits<std::uint64_t>::max() - 1;
    std::string cause;

    EXPECT_FALSE(platform::content::installArchive(archive, live, 1, limits, &cause));

    EXPECT_EQ(snapshot(live), (Tree{{"index.html", "old"}}));
    EXPECT_NE(cause.find("free"), std::string::npos) << cause;
}

// A gigabyte of zeros compresses to about a megabyte; deep names cost memory in
// proportion to their depth. The product's own limits refuse both at once.
TEST_F(ArchiveInstallerTest, TheDefaultLimitsRefuseAZipBombAndDeepNames) {
    fendaro::test::plant(live, {{"index.html", "old"}});
    std::vector<ZipEntry> deep;
    std::string name;
    // Builds a name of 2000 folders, "d/" repeated, 4000 bytes in all.
    for (int depth = 0; depth < 2000; ++depth) name += "d/";
    // substr keeps the first 1000 bytes, 500 folders deep, then adds 0.js to 19.js, giving 20 deep
    // entries that the default depth limit must refuse.
    for (int i = 0; i < 20; ++i) deep.push_back({name.substr(0, 1000) + std::to_string(i) + ".js", "x"});
    makeZip(archive, deep);
    std::string cause;
    EXPECT_FALSE(platform::content::installArchive(archive, live, 2, {}, &cause));
    EXPECT_NE(cause.find("names deep"), std::string::npos) << cause;

    // 257 << 20 is 257 MiB of zeros in a single entry.
    makeZip(archive, {{"zeros.bin", std::string(std::size_t{257} << 20, '\0')}});
    // The archive itself stays under 2 MiB, so only the unpacked size can trip a limit.
    EXPECT_LT(fs::file_size(archive), std::uintmax_t{2} << 20);
    EXPECT_FALSE(platform::content::installArchive(archive, live, 2, {}, &cause));
    EXPECT_NE(cause.find("bytes unpacked"), std::string::npos) << cause;
    // Neither refusal changed the live folder.
    EXPECT_EQ(snapshot(live), (Tree{{"index.html", "old"}}));
}

// Past a file-size limit the install fails as on a full disk; the process,
// which ignores SIGXFSZ as the program does from its start, lives on to say so.
TEST_F(ArchiveInstallerTest, AFileSizeLimitFailsTheInstallNotTheProcess) {
    const Tree before = {{"index.html", "old index"}};
    fendaro::test::plant(live, before);
    makeZip(archive, {{"big.bin", std::string(2 << 20, 'z')}});
    // The install runs in a child so the file-size limit applies to it alone.
    pid_t child = ::fork();
    if (child == 0) {
        // Ignored before the limit is set: a write past RLIMIT_FSIZE sends SIGXFSZ, which ends the
        // process by default, and once ignored the write fails with an error instead.
        platform::process::ignoreFileSizeSignal();
        // A soft and hard limit of 1 MiB, below the 2 MiB of big.bin.
        rlimit limit{1 << 20, 1 << 20};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string cause;
        bool installed = platform::content::installArchive(archive, live, 1, {}, &cause);
        ::_exit(!installed && cause.find("\"big.bin\"") != std::string::npos ? 7 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Reports the signal number if the child died of one, such as SIGXFSZ.
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 7);
    // Checked in the parent after the child ended.
    EXPECT_EQ(snapshot(live), before);
}

// A child process installs with a file-size limit, as on a full disk.
TEST_F(ArchiveInstallerTest, AFullDiskLeavesTheFolderUntouched) {
    const Tree before = {{"index.html", "old index"}, {"version", "1"}};
    fendaro::test::plant(live, before);
    // 4 MiB of zeros compresses to a small archive, so making it in this process stays under a 1
    // MiB limit while unpacking it goes over.
    makeZip(archive, {{"index.html", "new index"}, {"big.bin", std::string(4 << 20, '\0')}});
    // Taken before the install, with the archive already made, so any trace of the failed install
    // shows up.
    const Tree beside = everythingBeside();

    // The lambda reports a refused install as true.
    bool failed = fendaro::test::runWithFileSizeLimit(1 << 20, [&] { return !platform::content::installArchive(archive, live); });

    EXPECT_TRUE(failed);
    EXPECT_EQ(everythingBeside(), beside);
}

// A child process installs a large archive and is killed at random moments;
// after each, the live folder is wholly old or wholly new.
TEST_F(ArchiveInstallerTest, AKilledInstallLeavesTheOldOrTheNewContent) {
    // keep.txt is not in the archive and must stay; the new tree gains index.html below.
    Tree oldTree{{"index.html", "old index"}, {"keep.txt", "kept"}}, newTree{{"keep.txt", "kept"}};
    std::vector<ZipEntry> entries;
    // A fixed seed makes the archive the same on every run.
    std::mt19937 random(7);
    // 400 files in 20 folders f0 to f19, each 2000 to 31999 bytes of one letter; the old tree
    // holds the same names with other content, so every file changes.
    for (int i = 0; i < 400; ++i) {
        std::string folder = "f" + std::to_string(i % 20);
        std::string name = folder + "/file" + std::to_string(i) + ".js";
        std::string data(2000 + random() % 30000, static_cast<char>('a' + i % 26));
        oldTree[folder] = kFolder;
        oldTree[name] = "old " + name;
        newTree[folder] = kFolder;
        newTree[name] = data;
        entries.push_back({name, data});
    }
    newTree["index.html"] = "new index";
    // index.html is the last entry, after all 400 files.
    entries.push_back({"index.html", "new index"});
    makeZip(archive, entries);

    auto install = [&] { return platform::content::installArchive(archive, live); };
    // Seed 7 also fixes the kill moments. After each kill, the next install from whatever the kill
    // left must succeed and leave no staging folder.
    killInstallsAtRandomMoments(oldTree, newTree, install, 7, [&] {
        makeZip(archive + ".next", {{"after-crash.js", "x"}});
        // This assertion returns from the hook only, and the next run still cleans Caches.
        ASSERT_TRUE(platform::content::installArchive(archive + ".next", live)) << "the next install cleans up";
        EXPECT_FALSE(fs::exists(platform::content::stagingFolderFor(live)));
    });
}

// An archive whose second name is "\0b/.txt": the entry is passed over, and the
// folder it would have named through the NUL stays.
const std::vector<unsigned char> kNameWithNul = {
    0x50, 0x4b, 0x03, 0x04, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0x58, 0x5d, 0x05,
    0xe7, 0xf5, 0x10, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x61, 0x2e,
    0x74, 0x78, 0x74, 0x53, 0x54, 0x4f, 0x52, 0x45, 0x44, 0x2d, 0x44, 0x41, 0x54, 0x41, 0x2d, 0x31,
    0x32, 0x33, 0x34, 0x50, 0x4b, 0x03, 0x04, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21,
    0x58, 0x7c, 0xf2, 0x52, 0x8b, 0x04, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00,
    0x00, 0x62, 0x2f, 0x63, 0x2e, 0x74, 0x78, 0x74, 0x6d, 0x6f, 0x72, 0x65, 0x50, 0x4b, 0x01, 0x02,
    0x14, 0x03, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0x58, 0x5d, 0x05, 0xe7, 0xf5,
    0x10, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x80, 0x01, 0x00, 0x00, 0x00, 0x00, 0x61, 0x2e, 0x74, 0x78, 0x74, 0x50,
    0x4b, 0x01, 0x02, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0x58, 0x7c, 0xf2, 0x52, 0x8b, 0x04,
    0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x01, 0x33, 0x33, 0x00, 0x00, 0x00, 0x62, 0x2f,
    0x2e, 0x74, 0x78, 0x74, 0x50, 0x4b, 0x05, 0x06, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x02, 0x00,
    0x68, 0x00, 0x00, 0x00, 0x5c, 0x00, 0x00, 0x00, 0x00, 0x00,
};

// Links in the live folder that point outside it, and a file that shares its
// data with one outside: the archive's entries at those paths replace the
// links and the shared file, never writing through them; a link the archive
// does not name stays a link.
TEST_F(ArchiveInstallerTest, LinksInTheLiveFolderAreReplacedNeverWrittenThrough) {
    // The outside tree sits beside Caches, where anything written through a link or a shared file
    // would land.
    const std::string outside = root / "outside";
    const Tree outsideTree = {{"app.js", "outside app"}, {"page.html", "outside page"}, {"shared.js", "shared"}};
    fendaro::test::plant(outside, outsideTree);
    fendaro::test::plant(live, {{"keep.txt", "kept"}});
    // js links to the outside folder, so writing js/app.js through it would change outside/app.js.
    fs::create_directory_symlink(outside, live + "/js");
    fs::create_symlink(outside + "/page.html", live + "/index.html");
    fs::create_symlink(outside + "/page.html", live + "/unnamed.html");
    // A hard link shares data with outside/shared.js, so writing the live file in place would
    // change the outside file too.
    fs::create_hard_link(outside + "/shared.js", live + "/shared.js");
    makeZip(archive, {{"js/app.js", "new app"}, {"index.html", "new index"}, {"shared.js", "new shared"}});

    // The second pass installs over the first's result, where the links are already replaced, so a
    // repeat install is checked as well.
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        ASSERT_TRUE(platform::content::installArchive(archive, live, threads));

        EXPECT_EQ(snapshot(outside), outsideTree);
        EXPECT_FALSE(fs::is_symlink(live + "/js"));
        EXPECT_FALSE(fs::is_symlink(live + "/index.html"));
        EXPECT_EQ(fendaro::test::readFile(live + "/js/app.js"), "new app");
        EXPECT_EQ(fendaro::test::readFile(live + "/index.html"), "new index");
        EXPECT_EQ(fendaro::test::readFile(live + "/shared.js"), "new shared");
        EXPECT_EQ(fendaro::test::readFile(live + "/keep.txt"), "kept");
        // A link the archive does not name is kept as a link.
        EXPECT_TRUE(fs::is_symlink(live + "/unnamed.html"));
    }
}

TEST_F(ArchiveInstallerTest, ANameHoldingANulIsPassedOverAndNeverNamesTheFolder) {
    // Writes the raw bytes as the archive, unchanged by makeZip.
    fendaro::test::writeFile(archive, std::string(kNameWithNul.begin(), kNameWithNul.end()));
    fendaro::test::plant(live, {{"index.html", "old"}});
    ASSERT_TRUE(platform::content::installArchive(archive, live, 2));
    // The live tree gains only a.txt; index.html stays and nothing else appears.
    EXPECT_EQ(snapshot(live), (Tree{{"a.txt", "STORED-DATA-1234"}, {"index.html", "old"}}));

    std::string folder = root / "plain";
    fs::create_directory(folder);
    // Extracting into a plain folder follows the same rule for the NUL name.
    EXPECT_TRUE(platform::content::extractArchive(archive, folder, 2));
    EXPECT_EQ(snapshot(folder), (Tree{{"a.txt", "STORED-DATA-1234"}}));
}

}  // namespace

namespace {

// The deleteFiles list is applied to the staged tree, as the tree stands after
// the archive, before the exchange: the live tree never changes in place.
TEST_F(ArchiveInstallerTest, TheDeleteListIsAppliedInsideTheInstall) {
    // A delete-list case: the tree before, the archive, and the live tree after; the old tree kept
    // in staging must equal before.
    struct ListCase {
        std::string title;
        Tree before;
        std::vector<ZipEntry> archive;
        Tree after;
    };
    // The archive's list removes old.js and img with img/a.png from the staged tree while the list
    // itself stays; with no list in the archive, the live tree's own list is used; the list
    // applies after the entries, so fresh.js goes; a list with one bad byte deletes nothing, not
    // even its valid old.js line.
    const std::vector<ListCase> cases = {
        {"the archive's list",
         {{"index.html", "old"}, {"old.js", "o"}, {"img", kFolder}, {"img/a.png", "p"}},
         {{"index.html", "new"}, {"deleteFiles", "old.js\nimg\n"}},
         {{"index.html", "new"}, {"deleteFiles", "old.js\nimg\n"}}},
        {"the live tree's list when the archive brings none",
         {{"index.html", "old"}, {"old.js", "o"}, {"deleteFiles", "old.js\n"}},
         {{"index.html", "new"}},
         {{"index.html", "new"}, {"deleteFiles", "old.js\n"}}},
        {"a file the archive brings and the list names goes",
         {{"index.html", "old"}},
         {{"fresh.js", "f"}, {"deleteFiles", "fresh.js"}},
         {{"index.html", "old"}, {"deleteFiles", "fresh.js"}}},
        {"a list that is no UTF-8 deletes nothing",
         {{"index.html", "old"}, {"old.js", "o"}},
         {{"deleteFiles", "old.js\n\xff"}},
         {{"index.html", "old"}, {"old.js", "o"}, {"deleteFiles", "old.js\n\xff"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        fs::remove_all(root / "Caches");
        fendaro::test::plant(live, c.before);
        makeZip(archive, c.archive);

        // The last argument is {"", true} in every delete-list test here; the package test puts a
        // package path in its first field.
        ASSERT_TRUE(platform::content::installArchiveKeepingOld(archive, live, 2, {}, nullptr, {"", true}));

        EXPECT_EQ(snapshot(live), c.after);
        // The old tree stays exactly as planted, so deletes hit the staged copy and never the old
        // tree.
        EXPECT_EQ(snapshot(platform::content::stagingFolderFor(live)), c.before) << "the old tree is whole";
        // Clears the kept old tree before the next case.
        platform::content::removeOldContent(live, 2);
    }
}

// A link in the live tree that points outside: the list's paths through it are
// skipped and logged, a listed link goes itself, and nothing outside changes.
TEST_F(ArchiveInstallerTest, TheDeleteListNeverReachesThroughALink) {
    const std::string outside = root / "outside";
    const Tree outsideTree = {{"x", "outside file"}, {"sub", kFolder}, {"sub/y", "outside too"}};
    fendaro::test::plant(outside, outsideTree);
    fendaro::test::plant(live, {{"index.html", "old"}});
    fs::create_directory_symlink(outside, live + "/ext");
    fs::create_directory_symlink(outside, live + "/gone");
    // ext/x and ext/sub reach through the ext link, gone names a link itself, and ../outside/x
    // climbs out with a dot-dot piece.
    makeZip(archive, {{"deleteFiles", "ext/x\next/sub\ngone\n../outside/x\n"}});
    platform::LogCapture log;

    ASSERT_TRUE(platform::content::installArchive(archive, live, 2, {}, nullptr, {"", true}));

    EXPECT_EQ(snapshot(outside), outsideTree);
    EXPECT_TRUE(fs::is_symlink(live + "/ext"));
    // symlink_status checks the link itself; exists on a followed path would look at the outside
    // folder instead.
    EXPECT_FALSE(fs::exists(fs::symlink_status(live + "/gone")));
    // Exactly three lines are logged for the four listed paths; only the ext/x line's text is
    // checked.
    EXPECT_EQ(log.lines().size(), 3u);
    EXPECT_TRUE(log.contains("deleteFiles: skipped ext/x goes through a link out of"));
}

// Without a live folder the install starts from the package: the result is what
// a seed followed by the install gives, and the package itself is untouched
// and shares no file with the cache.
TEST_F(ArchiveInstallerTest, WithoutALiveFolderTheInstallStartsFromThePackage) {
    // The live folder does not exist, so the install must start from this package.
    const std::string package = root / "package/www";
    const Tree packaged = {{"index.html", "packaged"}, {"js", kFolder}, {"js/app.js", "app"}, {"old.js", "o"}};
    fendaro::test::plant(package, packaged);
    // A relative link inside the package, which must arrive as a link with the same target.
    fs::create_symlink("index.html", package + "/start.html");
    makeZip(archive, {{"js/new.js", "new"}, {"deleteFiles", "old.js\n"}});

    ASSERT_TRUE(platform::content::installArchive(archive, live, 2, {}, nullptr, {package, true}));

    // Expected: the package minus old.js, plus the new file and the list itself.
    Tree expected = packaged;
    expected.erase("old.js");
    expected["js/new.js"] = "new";
    expected["deleteFiles"] = "old.js\n";
    EXPECT_EQ(snapshot(live), expected);
    EXPECT_TRUE(fs::is_symlink(live + "/start.html"));
    EXPECT_EQ(fs::read_symlink(live + "/start.html"), "index.html");
    // A count of one means the cache's file is a copy, not a hard link to the package's file.
    EXPECT_EQ(fs::hard_link_count(live + "/js/app.js"), 1u) << "copied, not linked";
    EXPECT_EQ(snapshot(package), packaged);
    EXPECT_FALSE(fs::exists(platform::content::stagingFolderFor(live)));
}

// A child process installs an archive whose list names thousands of files and
// is killed at random moments; after each, the live folder holds the old tree,
// or the new tree with every listed file gone, never a mix.
TEST_F(ArchiveInstallerTest, AKilledInstallWithADeleteListLeavesTheOldOrTheNewTree) {
    // 3000 files in 30 folders d0 to d29. Since 30 is a multiple of 3, i % 3 is the same for every
    // file in a folder: d0, d3 to d27 keep all theirs (1000 files), and the other 20 folders lose
    // all theirs (2000 listed).
    Tree oldTree{{"index.html", "old index"}}, newTree{{"index.html", "new index"}};
    std::string list;
    for (int i = 0; i < 3000; ++i) {
        std::string folder = "d" + std::to_string(i % 30);
        std::string name = folder + "/old" + std::to_string(i) + ".js";
        // Every folder stays in the new tree, the 20 emptied ones as empty folders, since the list
        // names only files.
        oldTree[folder] = newTree[folder] = kFolder;
        oldTree[name] = "old";
        if (i % 3 == 0) newTree[name] = "old";
        else list += name + "\n";
    }
    newTree["deleteFiles"] = list;
    makeZip(archive, {{"index.html", "new index"}, {"deleteFiles", list}});
    // Four threads, with seed 5 for the kill moments below.
    auto install = [&] { return platform::content::installArchive(archive, live, 4, {}, nullptr, {"", true}); };
    killInstallsAtRandomMoments(oldTree, newTree, install, 5);
}

}  // namespace
