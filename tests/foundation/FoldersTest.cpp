/*
 * Checks how joinPath glues two path pieces, and where the platform folders end up under
 * FENDARO_HOME, under the XDG variables, or under HOME. Each case sets its variables through
 * ScopedEnv for the length of the test only.
 */
#include "platform/foundation/Folders.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using platform::joinPath;
namespace folders = platform::folders;
using fendaro::test::ScopedEnv;
using fendaro::test::TempDir;

// Each case expects exactly one slash between base and rest, whatever slashes either side brings.
// For example, "/c/" and "//www" still give "/c/www", "/" and "www" give "/www", and an empty rest
// leaves the base as it is.
TEST(JoinPath, AppendsBelowWhetherOrNotTheRestBeginsWithASlash) {
    struct Case {
        const char* base;
        const char* rest;
        const char* expected;
    } cases[] = {
        {"/c", "www", "/c/www"},       {"/c", "/www", "/c/www"},   {"/c/", "/www", "/c/www"},
        {"/c/", "www/a", "/c/www/a"},  {"/", "www", "/www"},       {"/c", "", "/c"},
        {"/c", "//www", "/c/www"},
    };
    for (const auto& c : cases) EXPECT_EQ(joinPath(c.base, c.rest), c.expected) << c.base << " + " << c.rest;
}

// Every folder is a fixed child of FENDARO_HOME, and caches sits inside library. The loop also
// shows that asking for a folder leaves it existing on disk.
TEST(Folders, FendaroHomePutsEveryFolderBelowIt) {
    TempDir root;
    ScopedEnv home("FENDARO_HOME", root.path().c_str());
    EXPECT_EQ(folders::home(), root.path());
    EXPECT_EQ(folders::documents(), root / "Documents");
    EXPECT_EQ(folders::library(), root / "Library");
    EXPECT_EQ(folders::caches(), root / "Library/Caches");
    EXPECT_EQ(folders::tmp(), root / "tmp");
    for (const auto& folder : {folders::documents(), folders::library(), folders::caches(), folders::tmp()})
        EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
}

// With FENDARO_HOME given nullptr, the folders split up by kind. home, documents and library go
// under XDG_DATA_HOME/fendaro, caches goes to XDG_CACHE_HOME/fendaro, and tmp goes to
// XDG_RUNTIME_DIR/fendaro.
TEST(Folders, WithoutFendaroHomeTheXdgFoldersHoldAFendaroFolder) {
    TempDir data, cache, runtime;
    ScopedEnv noHome("FENDARO_HOME", nullptr);
    ScopedEnv dataHome("XDG_DATA_HOME", data.path().c_str());
    ScopedEnv cacheHome("XDG_CACHE_HOME", cache.path().c_str());
    ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime.path().c_str());
    EXPECT_EQ(folders::home(), data / "fendaro");
    EXPECT_EQ(folders::documents(), data / "fendaro/Documents");
    EXPECT_EQ(folders::library(), data / "fendaro/Library");
    EXPECT_EQ(folders::caches(), cache / "fendaro");
    EXPECT_EQ(folders::tmp(), runtime / "fendaro");
}

// A relative XDG_CACHE_HOME counts for nothing, so caches falls back to HOME/.cache. XDG_DATA_HOME
// is given nullptr here, so home falls back to HOME/.local/share.
TEST(Folders, RelativeXdgValuesAreIgnoredInFavourOfHome) {
    TempDir userHome;
    ScopedEnv noHome("FENDARO_HOME", nullptr);
    ScopedEnv home("HOME", userHome.path().c_str());
    ScopedEnv cacheHome("XDG_CACHE_HOME", "relative/cache");
    ScopedEnv dataHome("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(folders::caches(), userHome / ".cache/fendaro");
    EXPECT_EQ(folders::home(), userHome / ".local/share/fendaro");
}

}  // namespace
