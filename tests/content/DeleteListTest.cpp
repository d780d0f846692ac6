/*
 * Tests applyDeleteList, which reads the deleteFiles file inside a cache folder and removes the
 * paths it lists. Each case plants a small tree with its own list, runs the call and compares a
 * snapshot with the planted tree minus the paths the case expects gone. A file beside the cache
 * and a folder outside it, some reached through links, check that nothing outside the cache is
 * ever removed.
 */
#include "platform/content/DeleteList.h"
#include "platform/foundation/LogCapture.h"
#include "tests/support/TestSupport.h"
#include "tests/update/ArchiveMaker.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using fendaro::test::kFolder;
using fendaro::test::snapshot;
using fendaro::test::Tree;

namespace {

class DeleteListTest : public testing::Test {
protected:
    fendaro::test::TempDir home{"fendaro-delete-list"};
    std::string cache = home / "Caches/www";
};

TEST_F(DeleteListTest, DeletesTheListedPathsInsideTheCache) {
    struct DeleteCase {
        std::string title;
        std::string list;
        std::vector<std::string> deleted;
    };
    const std::vector<DeleteCase> cases = {
        {"files, folders and empty lines", "js/old.js\n\nimg\n", {"js/old.js", "img", "img/a.png"}},
        {"carriage returns stay part of the name", "js/old.js\r\nimg", {"img", "img/a.png"}},
        {"a leading slash stays inside", "/js/old.js", {"js/old.js"}},
        {"dot-dot pieces are skipped", "../outside.txt\njs/../../outside.txt\n", {}},
        {"the folder itself is never deleted", "/\n.\n./\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        fs::remove_all(cache);
        Tree planted{{"index.html", "i"},  {"js", kFolder}, {"js/old.js", "o"},   {"js/app.js", "a"},
                     {"img", kFolder},     {"img/a.png", "p"}, {"deleteFiles", c.list}};
        fendaro::test::plant(cache, planted);
        // The target that the dot-dot lines would reach, rewritten for each case.
        fendaro::test::writeFile(cache + "/../outside.txt", "outside");

        platform::content::applyDeleteList(cache);

        // Cases that delete img also list img/a.png, since the snapshot lists both.
        for (const auto& gone : c.deleted) planted.erase(gone);
        EXPECT_EQ(snapshot(cache), planted);
        EXPECT_TRUE(fs::exists(cache + "/../outside.txt"));
    }
}

// A symbolic link in the cache that points outside: a listed path through it
// deletes nothing (and says so), a listed link is removed itself.
TEST_F(DeleteListTest, ListedPathsNeverDeleteThroughASymbolicLink) {
    struct LinkCase {
        std::string list;
        bool linkRemoved;
        bool logged;
    };
    // ext/, ext/. and ext name the link itself and remove it; ext/x, ./ext/x/ and js/../ext/x go
    // through it and are skipped and logged, as is inner/ext/x through the link inside inner.
    const std::vector<LinkCase> cases = {
        {"ext/x", false, true},   {"ext/", true, false},     {"ext/.", true, false},       {"ext", true, false},
        {"./ext/x/", false, true}, {"js/../ext/x", false, true}, {"inner/ext/x", false, true},
    };
    const std::string outside = home / "outside";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        fs::remove_all(cache);
        // The outside folder is rebuilt for each case, so one case's damage cannot hide another's.
        fs::remove_all(outside);
        fendaro::test::plant(outside, {{"x", "outside file"}, {"sub", kFolder}, {"sub/y", "outside too"}});
        fendaro::test::plant(cache, {{"index.html", "i"}, {"inner", kFolder}, {"deleteFiles", c.list}});
        fs::create_directory_symlink(outside, cache + "/ext");
        fs::create_directory_symlink(outside, cache + "/inner/ext");
        platform::LogCapture log;

        platform::content::applyDeleteList(cache);

        EXPECT_EQ(snapshot(outside), (Tree{{"x", "outside file"}, {"sub", kFolder}, {"sub/y", "outside too"}}));
        // symlink_status checks the link itself rather than the folder it points to.
        EXPECT_EQ(!fs::exists(fs::symlink_status(cache + "/ext")), c.linkRemoved);
        // No case removes the link inside inner.
        EXPECT_TRUE(fs::is_symlink(cache + "/inner/ext"));
        // A skip is logged exactly when the listed path goes through a link.
        EXPECT_EQ(log.contains("deleteFiles: skipped"), c.logged);
    }
}

// Deleting a listed folder removes the links inside it, not what they point at.
TEST_F(DeleteListTest, AListedFolderGoesWithItsLinksButNotTheirTargets) {
    const std::string outside = home / "outside";
    fendaro::test::plant(outside, {{"x", "outside file"}});
    fendaro::test::plant(cache, {{"img", kFolder}, {"img/a.png", "p"}, {"deleteFiles", "img\n"}});
    fs::create_directory_symlink(outside, cache + "/img/folder-link");
    // One link to a folder and one to a file, both inside the listed img.
    fs::create_symlink(outside + "/x", cache + "/img/file-link");

    platform::content::applyDeleteList(cache);

    // img is gone entirely, links included.
    EXPECT_FALSE(fs::exists(fs::symlink_status(cache + "/img")));
    // The targets of both links stay.
    EXPECT_EQ(snapshot(outside), (Tree{{"x", "outside file"}}));
}

}  // namespace
