/*
 * Checks UserDefaults, a string store backed by a JSON file. Every set writes the file, so a new
 * instance on the same path sees the earlier values. A file that is not a JSON object is moved
 * aside under the first unused ".damaged" name and logged once. If it cannot be moved, it is never
 * overwritten. standard() keeps its file in the library folder.
 */
#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/Folders.h"
#include "platform/foundation/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using platform::UserDefaults;
using fendaro::test::TempDir;

TEST(UserDefaults, ValuesSurviveANewInstanceOnTheSameFile) {
    TempDir dir;
    {
        // The inner scope destroys this instance before the file is reopened. Values with a
        // newline, quotes and non-ASCII text must survive the round trip.
        UserDefaults defaults(dir / "defaults.json");
        defaults.setString("hasStartedBefore", "42");
        defaults.setString("中文", "值\n\"quoted\"");
    }
    UserDefaults reopened(dir / "defaults.json");
    EXPECT_EQ(reopened.stringForKey("hasStartedBefore"), "42");
    EXPECT_EQ(reopened.stringForKey("中文"), "值\n\"quoted\"");
    EXPECT_EQ(reopened.stringForKey("missing"), std::nullopt);
}

// Setting nullopt deletes the key, but an empty string is a stored value.
TEST(UserDefaults, AbsentValueOrRemoveObjectDeletesTheEntryButEmptyTextIsKept) {
    TempDir dir;
    UserDefaults defaults(dir / "defaults.json");
    defaults.setString("a", "1");
    defaults.setString("b", "");
    defaults.setString("a", std::nullopt);
    EXPECT_EQ(defaults.stringForKey("a"), std::nullopt);
    EXPECT_EQ(defaults.stringForKey("b"), "");
    defaults.removeObject("b");
    EXPECT_EQ(defaults.stringForKey("b"), std::nullopt);
}

TEST(UserDefaults, EachSetReachesTheFileAndLeavesNoTemporaryFileBehind) {
    TempDir dir;
    UserDefaults defaults(dir / "defaults.json");
    defaults.setString("k", "v");
    EXPECT_NE(fendaro::test::readFile(dir / "defaults.json").find("\"v\""), std::string::npos);
    // Exactly one directory entry means no temporary or extra file is left beside defaults.json.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

// A damaged file counts as empty, but only after it was set aside with one log
// line: the values in it stay for a person to recover.
TEST(UserDefaults, DamagedFileIsSetAsideWithALogLineAndCountsAsEmpty) {
    // Broken syntax, an empty file, and JSON that is valid but not an object (an array, a string)
    // all count as damaged.
    const std::vector<std::string> damaged = {"{not json", "[\"hasStartedBefore\", \"12\"]", "", "\"12\""};
    for (const auto& bytes : damaged) {
        SCOPED_TRACE(bytes);
        TempDir dir;
        fendaro::test::writeFile(dir / "defaults.json", bytes);
        // Because ".damaged" is already taken, the moved file must get ".damaged-2", and the
        // earlier file must stay untouched.
        fendaro::test::writeFile(dir / "defaults.json.damaged", "an earlier one");
        platform::LogCapture capture;
        UserDefaults defaults(dir / "defaults.json");

        EXPECT_EQ(defaults.stringForKey("k"), std::nullopt);
        defaults.setString("k", "v");

        EXPECT_EQ(UserDefaults(dir / "defaults.json").stringForKey("k"), "v");
        EXPECT_EQ(fendaro::test::readFile(dir / "defaults.json.damaged-2"), bytes);
        EXPECT_EQ(fendaro::test::readFile(dir / "defaults.json.damaged"), "an earlier one");
        // Exactly one log line, and it names the file the data was moved to.
        ASSERT_EQ(capture.lines().size(), 1u);
        EXPECT_TRUE(capture.contains("defaults.json.damaged-2"));
    }
}

// Where the damaged file cannot be moved, nothing may write over it.
TEST(UserDefaults, DamagedFileThatCannotBeSetAsideIsNeverWrittenOver) {
    TempDir dir;
    fendaro::test::writeFile(dir / "defaults.json", "{not json");
    // With only read and execute permission on the folder, nothing can be renamed or created in
    // it.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    UserDefaults defaults(dir / "defaults.json");
    defaults.setString("k", "v");
    // Write permission is restored first, so the checks below can run and TempDir can remove the
    // folder.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
    // Root ignores folder permissions, so the move succeeds and the test cannot show anything.
    if (std::filesystem::exists(dir / "defaults.json.damaged")) GTEST_SKIP() << "the folder stays writable (root)";
    EXPECT_EQ(fendaro::test::readFile(dir / "defaults.json"), "{not json");
}

// Uses the process-wide instance, so the key stays in the real library folder after the test.
TEST(UserDefaults, StandardLivesInTheLibraryFolder) {
    UserDefaults::standard().setString("standardKey", "x");
    EXPECT_TRUE(std::filesystem::exists(platform::joinPath(platform::folders::library(), "UserDefaults.json")));
    EXPECT_EQ(UserDefaults::standard().stringForKey("standardKey"), "x");
}

}  // namespace
