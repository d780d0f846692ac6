/*
 * Writes Info.plist files into a temporary bundle and checks what MainInfoPlist reads from them:
 * the name, the build number, the URL type list and the lookup of a scheme by URL name. Each
 * usePlist rewrites the file and points the main bundle at it again, and the answers follow the
 * new file.
 */
#include "util/MainInfoPlist.h"

#include "platform/foundation/Bundle.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using fendaro::test::TempDir;

std::string infoPlist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body + "</dict></plist>";
}

// An empty name leaves the CFBundleURLName key out entirely, so that type has no name to match.
std::string urlType(const std::string& name, const std::string& schemes) {
    return "<dict>" + (name.empty() ? "" : "<key>CFBundleURLName</key><string>" + name + "</string>") + schemes +
           "</dict>";
}

std::string schemes(std::initializer_list<const char*> list) {
    std::string out = "<key>CFBundleURLSchemes</key><array>";
    for (const char* s : list) out += std::string("<string>") + s + "</string>";
    return out + "</array>";
}

class MainInfoPlistTest : public testing::Test {
protected:
    void usePlist(const std::string& body) {
        fendaro::test::writeFile(package / "Info.plist", infoPlist(body));
        platform::Bundle::setMainPath(package.path());
    }
    TempDir package;
};

TEST_F(MainInfoPlistTest, ReadsNameAndBuildNumber) {
    usePlist("<key>CFBundleName</key><string>Fendaro</string><key>CFBundleVersion</key><string>2024.3</string>");
    EXPECT_EQ(MainInfoPlist::appName(), "Fendaro");
    EXPECT_EQ(MainInfoPlist::appVersion(), "2024.3");
    usePlist("");
    EXPECT_EQ(MainInfoPlist::appName(), std::nullopt);
    EXPECT_EQ(MainInfoPlist::appVersion(), std::nullopt);
}

TEST_F(MainInfoPlistTest, UrlSchemeByNameTakesTheFirstSchemeOfTheFirstExactMatch) {
    usePlist("<key>CFBundleURLTypes</key><array>" + urlType("", schemes({"noname"})) +
             urlType("wechat", schemes({"lower"})) + urlType("Wechat", schemes({"wx0123", "second"})) +
             urlType("Wechat", schemes({"later"})) + urlType("Alipay", schemes({"FendaroAlipay"})) + "</array>");
    // Names match exactly and case-sensitively: the first exact match wins and gives its first
    // scheme, so wx0123, not second or later. The nameless type matches neither an empty name nor
    // an absent one.
    struct Case {
        std::optional<std::string> name;
        std::optional<std::string> scheme;
    } cases[] = {
        {"Wechat", "wx0123"}, {"Alipay", "FendaroAlipay"}, {"wechat", "lower"},
        {"WECHAT", std::nullopt}, {"Other", std::nullopt}, {"", std::nullopt}, {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(MainInfoPlist::urlSchemeByURLName(c.name), c.scheme) << c.name.value_or("<absent>");
    ASSERT_TRUE(MainInfoPlist::urlTypes());
    // The count includes the nameless type.
    EXPECT_EQ(MainInfoPlist::urlTypes()->size(), 5u);
}

TEST_F(MainInfoPlistTest, MatchingTypeWithoutAUsableSchemeListAnswersNothingAndStopsTheSearch) {
    struct Case {
        const char* what;
        std::string firstType;
    } cases[] = {
        {"no scheme list", urlType("Wechat", "")},
        {"empty scheme list", urlType("Wechat", schemes({}))},
        {"scheme list not a list", urlType("Wechat", "<key>CFBundleURLSchemes</key><string>wx</string>")},
    };
    for (const auto& c : cases) {
        // The first type matches but has no usable scheme list; the search stops there instead of
        // going on to the later type with a valid list.
        usePlist("<key>CFBundleURLTypes</key><array>" + c.firstType + urlType("Wechat", schemes({"later"})) + "</array>");
        EXPECT_EQ(MainInfoPlist::urlSchemeByURLName("Wechat"), std::nullopt) << c.what;
    }
}

TEST_F(MainInfoPlistTest, NoUrlTypesAnswersNothing) {
    usePlist("<key>CFBundleName</key><string>x</string>");
    EXPECT_EQ(MainInfoPlist::urlTypes(), std::nullopt);
    EXPECT_EQ(MainInfoPlist::urlSchemeByURLName("Wechat"), std::nullopt);
    // A URL type entry that is not an array counts as missing.
    usePlist("<key>CFBundleURLTypes</key><string>not a list</string>");
    EXPECT_EQ(MainInfoPlist::urlTypes(), std::nullopt);
    EXPECT_EQ(MainInfoPlist::urlSchemeByURLName("Wechat"), std::nullopt);
}

}  // namespace
