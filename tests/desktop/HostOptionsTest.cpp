// The desktop host's command line: fendaro [--bundle DIR]
#include "platform/desktop/HostOptions.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using desktop::parseHostOptions;

namespace {

class HostOptionsTest : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(root_ / "bin" / "package");
        std::filesystem::create_directories(root_ / "other");
    }
    fendaro::test::TempDir dir_{"fendaro-options"};
    std::filesystem::path root_ = std::filesystem::path(dir_.path());
    std::string executable_ = (root_ / "bin" / "fendaro").string();
};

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
    for (const auto& testCase : cases) {
        auto parsed = parseHostOptions(testCase.arguments, executable_);
        ASSERT_TRUE(parsed.options) << parsed.error;
        EXPECT_EQ(parsed.options->bundle, testCase.expected);
    }
}

TEST_F(HostOptionsTest, BadCommandLinesAreRefusedWithAReason) {
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{"--bundle"}, "--bundle needs a folder"},
        {{"--bundle", ""}, "--bundle needs a folder"},
        {{"--bundle="}, "unexpected argument: --bundle="},
        {{"--verbose"}, "unexpected argument: --verbose"},
        {{"--bundle", (root_ / "other").string(), "extra"}, "unexpected argument: extra"},
        {{"--bundle", (root_ / "missing").string()}, "no application package at " + (root_ / "missing").string()},
    };
    for (const auto& testCase : cases) {
        auto parsed = parseHostOptions(testCase.arguments, executable_);
        EXPECT_FALSE(parsed.options);
        EXPECT_EQ(parsed.error, testCase.error);
    }
    auto withoutPackage = parseHostOptions({}, (root_ / "other" / "fendaro").string());
    EXPECT_EQ(withoutPackage.error, "no application package at " + (root_ / "other" / "package").string());
}

TEST_F(HostOptionsTest, HelpIsNoError) {
    auto parsed = parseHostOptions({"--help"}, executable_);
    EXPECT_FALSE(parsed.options);
    EXPECT_TRUE(parsed.helpAsked);
}

}  // namespace
