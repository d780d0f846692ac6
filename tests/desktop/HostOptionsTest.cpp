// The desktop host's command line: fendaro [--bundle DIR] [URL...]
#include "platform/desktop/HostOptions.h"
#include "tests/support/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

using desktop::parseHostOptions;

namespace {

// Each test gets a fresh temporary root holding bin/package, the package folder beside the fake
// executable, and other, an existing folder to pass to --bundle.
class HostOptionsTest : public testing::Test {
protected:
    // parseHostOptions refuses a bundle folder that does not exist (see the missing cases below),
    // so both folders have to be made before any test parses. root_ is already set here, because
    // members are initialized before SetUp runs.
    void SetUp() override {
        std::filesystem::create_directories(root_ / "bin" / "package");
        std::filesystem::create_directories(root_ / "other");
    }
    fendaro::test::TempDir dir_{"fendaro-options"};
    std::filesystem::path root_ = std::filesystem::path(dir_.path());
    // The executable itself is never created. Only its folder matters: the default bundle is the
    // package folder beside it, so root/bin/fendaro gives root/bin/package.
    std::string executable_ = (root_ / "bin" / "fendaro").string();
};

// The cases cover no option, which gives the default, the space and '=' spellings, a trailing
// slash and a '..' step. The last two must all come back as the same root/other string, so the
// parsed bundle is a normalized path and not the text as typed.
TEST_F(HostOptionsTest, BundleFolderComesFromTheOptionOrBesideTheExecutable) {
    std::string other = (root_ / "other").string();
    struct Case {
        std::vector<std::string> arguments;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{}, (root_ / "bin" / "package").string()},
        {{"--bundle", other}, other},
        {{"--bundle=" + other}, other},
        {{"--bundle", other + "/"}, other},
        {{"--bundle", (root_ / "bin" / ".." / "other").string()}, other},
    };
    // ASSERT stops at the first case that fails to parse and prints the parser's own error for it.
    for (const auto& testCase : cases) {
        auto parsed = parseHostOptions(testCase.arguments, executable_);
        ASSERT_TRUE(parsed.options) << parsed.error;
        EXPECT_EQ(parsed.options->bundle, testCase.expected);
    }
}

// A URL is kept when it has a scheme that starts with a letter, then a colon, then text. URLs may
// stand before, between or after the --bundle pair, and their order is kept. "x-y.z+1:rest" shows
// that '-', '.', '+' and digits are allowed in the scheme after its first letter.
TEST_F(HostOptionsTest, AbsoluteUrlsAnywhereOnTheLineAreKeptInOrder) {
    std::string other = (root_ / "other").string();
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> urls;
    };
    const std::vector<Case> cases = {
        {{}, {}},
        {{"wx0123456789abcdef://pay/?ret=-2"}, {"wx0123456789abcdef://pay/?ret=-2"}},
        {{"FendaroAlipay://safepay/?resultStatus=9000", "--bundle", other, "x-y.z+1:rest"},
         {"FendaroAlipay://safepay/?resultStatus=9000", "x-y.z+1:rest"}},
        {{"--bundle", other, "mailto:shop@example.org"}, {"mailto:shop@example.org"}},
    };
    for (const auto& testCase : cases) {
        auto parsed = parseHostOptions(testCase.arguments, executable_);
        ASSERT_TRUE(parsed.options) << parsed.error;
        EXPECT_EQ(parsed.options->urls, testCase.urls);
    }
}

TEST_F(HostOptionsTest, BadCommandLinesAreRefusedWithAReason) {
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{"--bundle"}, "Missing argument for --bundle"},
        {{"--bundle", ""}, "--bundle needs a folder"},
        {{"--bundle="}, "--bundle needs a folder"},
        {{"--bundle", (root_ / "other").string(), "--bundle=" + (root_ / "bin").string()},
         "--bundle given more than once"},
        {{"--verbose"}, "Unknown option --verbose"},
        {{"--bundle", (root_ / "other").string(), "extra"}, "unexpected argument: extra"},
        {{"--bundle", (root_ / "missing").string()}, "no application package at " + (root_ / "missing").string()},
        // Not absolute URLs: no scheme, a scheme not starting with a letter, nothing
        // after the colon, a character no URL holds.
        {{"pay/?ret=0"}, "unexpected argument: pay/?ret=0"},
        {{"1wx://pay"}, "unexpected argument: 1wx://pay"},
        {{"wx:"}, "unexpected argument: wx:"},
        {{"-wx://pay"}, "Unknown option -wx://pay"},
        {{"wx://pay/?note=a b"}, "unexpected argument: wx://pay/?note=a b"},
    };
    for (const auto& testCase : cases) {
        auto parsed = parseHostOptions(testCase.arguments, executable_);
        EXPECT_FALSE(parsed.options);
        EXPECT_EQ(parsed.error, testCase.error);
    }
    // Without --bundle the default is checked too: an executable in root/other leads to
    // root/other/package, and since that folder does not exist, its path is reported.
    auto withoutPackage = parseHostOptions({}, (root_ / "other" / "fendaro").string());
    EXPECT_EQ(withoutPackage.error, "no application package at " + (root_ / "other" / "package").string());
}

// --help or -h, even after valid arguments, gives helpAsked and no options, and is not counted as
// an error. The help text must mention --bundle=DIR, [URL…] and --help.
TEST_F(HostOptionsTest, HelpIsNoError) {
    for (const char* option : {"--help", "-h"}) {
        auto parsed = parseHostOptions({"--bundle", (root_ / "other").string(), option}, executable_);
        EXPECT_FALSE(parsed.options) << option;
        EXPECT_TRUE(parsed.helpAsked) << option;
    }
    EXPECT_THAT(desktop::hostOptionsHelp(), testing::AllOf(testing::HasSubstr("--bundle=DIR"),
                                                           testing::HasSubstr("[URL…]"), testing::HasSubstr("--help")));
}

}  // namespace
