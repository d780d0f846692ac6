/*
 * Tests dravoFile's folder lookups and file operations, each test in a fresh TempDir with the
 * fixture's error string taking the reason a failing call reports. The folder test takes the home
 * from FENDARO_HOME and the resource folder from platform::Bundle. Each operation test builds
 * files with the support writeFile, calls one dravoFile function and then inspects the disk with
 * std::filesystem. Together they check that copy and move never replace or merge into what is at
 * the destination, that deletes and writes leave nothing behind, and that a move between two file
 * systems keeps the source whole when it fails.
 */
#include "util/dravoFile.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sys/socket.h>
#include <sys/statfs.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using fendaro::test::readFile;
using fendaro::test::TempDir;
using fendaro::test::writeFile;

// gtest builds a new fixture for each test, so every test gets its own empty TempDir and paths
// like dir / "www" never meet another test's files.
class DravoFile : public testing::Test {
protected:
    TempDir dir;
    // Out-parameter for the dravoFile calls that report why they failed; it is cleared only in the
    // cross-file-system test, so elsewhere a check on it is meaningful only right after a failing
    // call.
    std::string error;
};

TEST_F(DravoFile, FoldersFollowThePlatformFolders) {
    // The test environment must set FENDARO_HOME; every folder but the resource folder is expected
    // beneath it.
    const std::string home = std::getenv("FENDARO_HOME");
    EXPECT_EQ(dravoFile::dirHome(), home);
    EXPECT_EQ(dravoFile::dirDoc(), home + "/Documents");
    EXPECT_EQ(dravoFile::dirLib(), home + "/Library");
    EXPECT_EQ(dravoFile::dirCache(), home + "/Library/Caches");
    EXPECT_EQ(dravoFile::dirTmp(), home + "/tmp");
    // Pointing the bundle at the temporary folder gives dirResource a known path to compare with.
    platform::Bundle::setMainPath(dir.path());
    EXPECT_EQ(dravoFile::dirResource(), dir.path());
}

TEST_F(DravoFile, ExistFileIsTrueForAFileAFolderAndALinkToEither) {
    writeFile(dir / "www/index.html", "<html/>");
    fs::create_symlink(dir / "www", dir / "link-to-folder");
    // A link to a missing target counts as absent, so ExistFile follows links instead of testing
    // the link itself.
    fs::create_symlink(dir / "missing", dir / "dangling");
    EXPECT_TRUE(dravoFile::ExistFile(dir / "www/index.html"));
    EXPECT_TRUE(dravoFile::ExistFile(dir / "www"));
    EXPECT_TRUE(dravoFile::ExistFile(dir / "link-to-folder"));
    EXPECT_FALSE(dravoFile::ExistFile(dir / "dangling"));
    EXPECT_FALSE(dravoFile::ExistFile(dir / "nothing"));
}

TEST_F(DravoFile, ReadFileGivesUtf8TextAndNothingOtherwise) {
    writeFile(dir / "version", "1.0.3");
    writeFile(dir / "empty", "");
    // A lone \xE9 byte is not a valid UTF-8 sequence, so this file has bytes but no UTF-8 text.
    writeFile(dir / "latin1", "caf\xE9");
    fs::create_directory(dir / "folder");
    EXPECT_EQ(dravoFile::readFile(dir / "version"), "1.0.3");
    // An empty file gives an empty string, which is present text, unlike the absent result for
    // missing, non-UTF-8 or folder paths.
    EXPECT_EQ(dravoFile::readFile(dir / "empty"), "");
    EXPECT_EQ(dravoFile::readFile(dir / "latin1"), std::nullopt);
    EXPECT_EQ(dravoFile::readFile(dir / "missing"), std::nullopt);
    EXPECT_EQ(dravoFile::readFile(dir / "folder"), std::nullopt);
}

TEST_F(DravoFile, DeleteFileRemovesAFolderWithEverythingAndFailsWhereNothingIs) {
    writeFile(dir / "www/a/b/c.js", "x");
    writeFile(dir / "www/index.html", "x");
    EXPECT_TRUE(dravoFile::deleteFile(dir / "www", &error));
    EXPECT_FALSE(fs::exists(dir / "www"));
    // The second delete finds nothing, fails, and must name the path in its error.
    EXPECT_FALSE(dravoFile::deleteFile(dir / "www", &error));
    EXPECT_NE(error.find("www"), std::string::npos);
    EXPECT_FALSE(dravoFile::deleteFile(dir / "www")) << "no error argument is fine too";
}

TEST_F(DravoFile, DeletingALinkLeavesItsTarget) {
    writeFile(dir / "target/keep", "x");
    fs::create_symlink(dir / "target", dir / "link");
    // deleteFile removes the link itself; the folder it points to and the file inside it stay.
    EXPECT_TRUE(dravoFile::deleteFile(dir / "link"));
    EXPECT_TRUE(fs::exists(dir / "target/keep"));
}

TEST_F(DravoFile, CopyMakesTheNamedItemAndNeverReplaces) {
    writeFile(dir / "www/index.html", "new");
    writeFile(dir / "www/js/app.js", "js");
    fs::create_directories(dir / "cache");
    // The destination is the full new name, cache/www, not a folder to copy into.
    EXPECT_TRUE(dravoFile::copy(dir / "www", dir / "cache/www", &error)) << error;
    EXPECT_EQ(readFile(dir / "cache/www/js/app.js"), "js");

    writeFile(dir / "cache/existing/index.html", "old");
    // An existing folder at the destination makes the copy fail: the old index.html keeps its text
    // and no js folder is added.
    EXPECT_FALSE(dravoFile::copy(dir / "www", dir / "cache/existing", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(readFile(dir / "cache/existing/index.html"), "old");
    EXPECT_FALSE(fs::exists(dir / "cache/existing/js")) << "nothing merged";

    writeFile(dir / "file-dest", "old");
    // A file at the destination is refused the same way, here without an error pointer.
    EXPECT_FALSE(dravoFile::copy(dir / "www/index.html", dir / "file-dest"));
    EXPECT_EQ(readFile(dir / "file-dest"), "old");

    // A missing source creates nothing at the destination.
    EXPECT_FALSE(dravoFile::copy(dir / "missing", dir / "somewhere", &error));
    EXPECT_FALSE(fs::exists(dir / "somewhere"));
}

TEST_F(DravoFile, MoveRenamesAndNeverReplaces) {
    writeFile(dir / "a/file", "a");
    writeFile(dir / "b", "b");
    // Moving onto an existing file fails and leaves that file's text as it was.
    EXPECT_FALSE(dravoFile::move(dir / "a", dir / "b", &error));
    EXPECT_EQ(readFile(dir / "b"), "b");
    EXPECT_TRUE(dravoFile::move(dir / "a", dir / "c", &error)) << error;
    EXPECT_EQ(readFile(dir / "c/file"), "a");
    EXPECT_FALSE(fs::exists(dir / "a"));
    // After the first move the source is gone, so moving it again fails.
    EXPECT_FALSE(dravoFile::move(dir / "a", dir / "d", &error));
}

// Moves between two file systems (a tmpfs and the temporary folder's disk), both
// ways: the answers of a rename, never a merge into or a replacement of what is
// at the destination, and a copy that fails part-way keeps the source whole.
TEST_F(DravoFile, MoveAcrossFileSystemsNeverMergesReplacesOrLoses) {
    // The test skips when either statfs call fails or both report the same f_fsid, since then the
    // two roots share one file system and the cross-file-system move is never exercised.
    const std::string otherFileSystem = "/dev/shm";
    struct statfs here {}, there {};
    if (::statfs(dir.path().c_str(), &here) != 0 || ::statfs(otherFileSystem.c_str(), &there) != 0 ||
        std::memcmp(&here.f_fsid, &there.f_fsid, sizeof here.f_fsid) == 0)
        GTEST_SKIP() << "no second file system reachable";
    // A second TempDir on the other file system gives both directions a root to plant in.
    TempDir shm{"/dev/shm/fendaro-move"};
    struct MoveCase {
        std::string title;
        // Builds the case's starting state at the source path and, for the collision cases, at the
        // destination path too.
        std::function<void(const std::string& from, const std::string& to)> plant;
        // Whether dravoFile::move is expected to return true.
        bool moved;
    };
    const std::vector<MoveCase> cases = {
        {"a file to a new name", [](const std::string& from, const std::string&) { writeFile(from, "a"); }, true},
        {"a folder to a new name",
         [](const std::string& from, const std::string&) {
             writeFile(from + "/a/b.js", "b");
             // A relative link inside the folder; contents records it as its target text, so the
             // moved folder must still hold a link, not a copy of what it points to.
             fs::create_symlink("a/b.js", from + "/link");
         },
         true},
        {"a folder onto a folder",
         [](const std::string& from, const std::string& to) {
             writeFile(from + "/new.js", "new");
             writeFile(to + "/old.js", "old");
         },
         false},
        {"a file onto a file",
         [](const std::string& from, const std::string& to) {
             writeFile(from, "new");
             writeFile(to, "old");
         },
         false},
        {"a folder with an item that cannot be copied",
         [](const std::string& from, const std::string&) {
             writeFile(from + "/a.js", "a");
             // bind creates a Unix socket file at the path and closing the descriptor leaves that
             // file in place; it is neither a regular file, a folder nor a link, so a copy cannot
             // reproduce it.
             int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::string socketPath = from + "/z.sock";
             // Copies at most one byte less than sun_path, so the zero-initialised address keeps a
             // terminating NUL; the path has to fit within it for bind to create the file.
             std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
             ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
             ::close(fd);
         },
         false},
        {"nothing at the source", [](const std::string&, const std::string&) {}, false},
    };
    // Snapshots a path as relative name to content: a missing path gives an empty map, a
    // non-folder one entry under the empty name, and a folder one entry per item holding its text,
    // "-> " plus a link's target, "<dir>" or "<other>".
    auto contents = [](const std::string& path) {
        std::map<std::string, std::string> items;
        // symlink_status does not follow a link at the root, so a link counts as present even when
        // its target is missing.
        if (!fs::exists(fs::symlink_status(path))) return items;
        if (!fs::is_directory(fs::symlink_status(path))) return std::map<std::string, std::string>{{"", readFile(path)}};
        // recursive_directory_iterator does not descend into linked folders by default, so the
        // link in the folder case is recorded once, as its target text.
        for (const auto& item : fs::recursive_directory_iterator(path))
            items[item.path().lexically_relative(path).string()] =
                item.is_symlink() ? "-> " + fs::read_symlink(item.path()).string()
                : item.is_regular_file() ? readFile(item.path()) : item.is_directory() ? "<dir>" : "<other>";
        return items;
    };
    // Every case runs in both directions: from the temporary folder to the other file system and
    // back.
    const std::vector<std::pair<std::string, std::string>> directions = {{dir.path(), shm.path()},
                                                                         {shm.path(), dir.path()}};
    for (const auto& [fromRoot, toRoot] : directions) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.title + " from " + fromRoot + " to " + toRoot);
            // Fixed names under each root; both are removed before planting so one case's
            // leftovers never reach the next.
            const std::string from = fromRoot + "/source", to = toRoot + "/destination";
            fs::remove_all(from);
            fs::remove_all(to);
            c.plant(from, to);
            // Taken before the move so that a failed move can be compared with the exact state it
            // must keep.
            const auto source = contents(from), destination = contents(to);
            // Cleared so a message left by an earlier case cannot satisfy the non-empty check
            // below.
            error.clear();

            EXPECT_EQ(dravoFile::move(from, to, &error), c.moved) << error;

            if (c.moved) {
                EXPECT_EQ(contents(to), source);
                // symlink_status makes a link left behind at the source count as not moved.
                EXPECT_FALSE(fs::exists(fs::symlink_status(from)));
            } else {
                EXPECT_FALSE(error.empty());
                EXPECT_EQ(contents(from), source);
                EXPECT_EQ(contents(to), destination);
            }
            // Runs after success and failure alike: any name containing .moving- beside the
            // destination would be a temporary copy left behind.
            for (const auto& item : fs::directory_iterator(toRoot))
                EXPECT_EQ(item.path().filename().string().find(".moving-"), std::string::npos)
                << "no temporary copy left beside the destination";
        }
    }
}

TEST_F(DravoFile, CreateDirMakesParentsAndAcceptsAnExistingFolder) {
    // All three missing levels are made by one call.
    EXPECT_TRUE(dravoFile::createDir(dir / "x/y/z", &error));
    EXPECT_TRUE(fs::is_directory(dir / "x/y/z"));
    // A folder that already exists is success, not an error.
    EXPECT_TRUE(dravoFile::createDir(dir / "x/y/z", &error));
    writeFile(dir / "plain", "");
    // A folder cannot be made beneath a regular file, and the reason is reported.
    EXPECT_FALSE(dravoFile::createDir(dir / "plain/sub", &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(DravoFile, CreateFileEmptiesAnExistingFile) {
    writeFile(dir / "f", "content");
    // On an existing file createFile succeeds and truncates it to empty.
    EXPECT_TRUE(dravoFile::createFile(dir / "f"));
    EXPECT_EQ(readFile(dir / "f"), "");
    EXPECT_TRUE(dravoFile::createFile(dir / "new"));
    EXPECT_TRUE(fs::is_regular_file(dir / "new"));
    fs::create_directory(dir / "folder");
    // A folder is not replaced by a file, and a missing parent folder is not created.
    EXPECT_FALSE(dravoFile::createFile(dir / "folder"));
    EXPECT_FALSE(dravoFile::createFile(dir / "no/parent"));
}

TEST_F(DravoFile, WriteFileReplacesInOneStepAsUtf8) {
    writeFile(dir / "deleteFiles", "old");
    EXPECT_TRUE(dravoFile::writeFile(dir / "deleteFiles", "js/old.js\n图片/a.png\n", &error)) << error;
    EXPECT_EQ(readFile(dir / "deleteFiles"), "js/old.js\n图片/a.png\n");
    // Exactly one entry remains, the written file, so no temporary file stays beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << "no temporary file left behind";
    EXPECT_FALSE(dravoFile::writeFile(dir / "missing/f", "x", &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(DravoFile, FileAttriutesLogsOneLinePerAttributeOrNothing) {
    writeFile(dir / "f", "12345");
    platform::LogCapture capture;
    dravoFile::fileAttriutes(dir / "f", &error);
    auto lines = capture.lines();
    ASSERT_FALSE(lines.empty());
    // rfind at position 0 checks that each line starts with "Key: ".
    for (const auto& line : lines) EXPECT_EQ(line.rfind("Key: ", 0), 0u) << line;
    // The size line shows the five bytes of "12345".
    EXPECT_TRUE(capture.contains("Key: NSFileSize for value: 5"));
    EXPECT_TRUE(capture.contains("Key: NSFileType for value: NSFileTypeRegular"));
    capture.clear();
    dravoFile::fileAttriutes(dir / "missing", &error);
    // A missing file logs nothing and reports its reason in error instead.
    EXPECT_TRUE(capture.lines().empty());
    EXPECT_FALSE(error.empty());
}

}  // namespace
