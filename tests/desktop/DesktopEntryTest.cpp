// Desktop entries: the Exec line survives every character of a path, and the
// application declares the first schemes of its return URL types.
#include "platform/desktop/DesktopEntry.h"
#include "tests/support/AppPackage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <glib.h>

using nlohmann::json;

namespace {

// The program path as a desktop environment reads it back from the Exec line.
std::string execProgramReadBack(const std::string& program) {
    // The third field carries the URL schemes, as the later test passes the result of
    // firstUrlSchemes in that place.
    const std::string text = desktop::desktopEntryText({"Shop", program, {"x"}, false});
    g_autoptr(GKeyFile) file = g_key_file_new();
    std::string result;
    // The entry is read back through the two layers a desktop environment undoes: GKeyFile removes
    // the key-file escapes, then g_shell_parse_argv removes the shell quoting. Any failure leaves
    // result empty, so the comparison in the test fails instead of crashing.
    if (g_key_file_load_from_data(file, text.c_str(), text.size(), G_KEY_FILE_NONE, nullptr)) {
        g_autofree gchar* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
        gint argc = 0;
        g_auto(GStrv) argv = nullptr;
        // Exactly two words are accepted, the program and %u. A path whose space was left unquoted
        // would split into three words and leave result empty.
        if (exec && g_shell_parse_argv(exec, &argc, &argv, nullptr) && argc == 2) {
            result = argv[0];
            EXPECT_STREQ(argv[1], "%u");
        }
    }
    // %% in an Exec line stands for one %.
    for (auto at = result.find("%%"); at != std::string::npos; at = result.find("%%", at + 1)) result.erase(at, 1);
    // For the path holding 100%, the Exec line must have carried 100%%, or the read-back differs
    // at that spot.
    return result;
}

// Each path holds characters that some layer treats specially: a space, a double quote, $ and
// backticks for the shell, a backslash and % for key-file and field-code escapes, and ; & ( ) for
// the shell.
TEST(DesktopEntry, TheProgramPathComesBackWhateverItHolds) {
    for (const std::string path : {"/opt/fendaro/fendaro", "/home/a b/build/fendaro", "/tmp/q\"uote/$HOME/`x`",
                                   "/tmp/back\\slash/100%/fendaro", "/tmp/semi;amp&(paren)/f"}) {
        EXPECT_EQ(execProgramReadBack(path), path);
    }
    // A path with nothing special in it comes back unquoted.
    EXPECT_EQ(desktop::execArgument("/opt/fendaro/fendaro"), "/opt/fendaro/fendaro");
}

// Only the types in kReturnUrlTypes count, so Other is skipped. Each type gives only its first
// scheme, so x is dropped. The expected order puts the Wechat scheme first even though the plist
// lists Alipay first.
TEST(DesktopEntry, TheApplicationHandlesTheFirstSchemeOfEachReturnUrlType) {
    fendaro::test::AppPackage package;
    package.writeInfoPlist({{"CFBundleURLTypes",
                             json::array({{{"CFBundleURLName", "Alipay"}, {"CFBundleURLSchemes", {"FendaroAlipay", "x"}}},
                                          {{"CFBundleURLName", "Other"}, {"CFBundleURLSchemes", {"other"}}},
                                          {{"CFBundleURLName", "Wechat"}, {"CFBundleURLSchemes", {"wx01"}}}})}});
    platform::Bundle bundle(package.path());
    const auto schemes = desktop::firstUrlSchemes(bundle, desktop::kReturnUrlTypes);
    EXPECT_EQ(schemes, (std::vector<std::string>{"wx01", "FendaroAlipay"}));
    // Each scheme becomes x-scheme-handler/ plus the scheme in lower case, so FendaroAlipay
    // becomes fendaroalipay, and each entry ends with a semicolon.
    EXPECT_THAT(desktop::desktopEntryText({"Shop", "/f", schemes, false}),
                testing::HasSubstr("\nMimeType=x-scheme-handler/wx01;x-scheme-handler/fendaroalipay;\n"));

    package.writeInfoPlist({{"CFBundleURLTypes", json::array({{{"CFBundleURLName", "Wechat"},
                                                               {"CFBundleURLSchemes", json::array()}}})}});
    // A matching type with an empty scheme array gives no scheme rather than failing.
    EXPECT_TRUE(desktop::firstUrlSchemes(platform::Bundle(package.path()), desktop::kReturnUrlTypes).empty());
    // With no schemes, the MimeType key is left out altogether.
    EXPECT_THAT(desktop::desktopEntryText({"Shop", "/f", {}, false}), testing::Not(testing::HasSubstr("MimeType")));
}

}  // namespace
