/*
 * Checks that Bundle reads values from an Info.plist written either as XML or as binary, and gives
 * no value when the file is missing, broken or the key holds no text. The localised tests set
 * LANGUAGE to zh_CN and put an InfoPlist.strings file in a language folder beside Info.plist; its
 * keys replace the plist's, and keys it lacks still come from Info.plist. Each test builds its
 * package in a fresh TempDir, and the last one sets the process-wide main path that Bundle::main()
 * follows.
 */
#include "platform/foundation/Bundle.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdlib>
#include <cstring>

namespace {

using platform::Bundle;
using fendaro::test::TempDir;
using fendaro::test::writeFile;

// Count is an integer, so a text lookup of it must fail; the URL types nest a dictionary inside an
// array.
const char* kInfoXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>CFBundleName</key><string>Fendaro</string>
  <key>CFBundleDisplayName</key><string>Fendaro Shop</string>
  <key>CFBundleVersion</key><string>17</string>
  <key>LSRequiresIPhoneOS</key><true/>
  <key>Count</key><integer>3</integer>
  <key>CFBundleURLTypes</key>
  <array>
    <dict>
      <key>CFBundleURLName</key><string>Wechat</string>
      <key>CFBundleURLSchemes</key><array><string>wx0123</string></array>
    </dict>
  </array>
</dict>
</plist>
)";

std::string binaryPlist() {
    plist_t root = nullptr;
    // libplist parses the XML and writes it out again as binary; the buffer it allocates is
    // released with free.
    plist_from_xml(kInfoXml, static_cast<uint32_t>(std::strlen(kInfoXml)), &root);
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    std::string out(bytes, length);
    free(bytes);
    plist_free(root);
    return out;
}

TEST(Bundle, ReadsXmlAndBinaryInfoPlistAlike) {
    // Both encodings must give the same values.
    for (const std::string& bytes : {std::string(kInfoXml), binaryPlist()}) {
        TempDir package;
        writeFile(package / "Info.plist", bytes);
        Bundle bundle(package.path());
        EXPECT_EQ(bundle.stringForInfoDictionaryKey("CFBundleVersion"), "17");
        EXPECT_EQ(bundle.objectForInfoDictionaryKey("LSRequiresIPhoneOS"), nlohmann::json(true));
        EXPECT_EQ(bundle.objectForInfoDictionaryKey("Count"), nlohmann::json(3));
        auto types = bundle.objectForInfoDictionaryKey("CFBundleURLTypes");
        ASSERT_TRUE(types);
        EXPECT_EQ((*types)[0]["CFBundleURLSchemes"][0], "wx0123");
        EXPECT_EQ(bundle.objectForInfoDictionaryKey("Missing"), std::nullopt);
        // A key that holds no text gives no string.
        EXPECT_EQ(bundle.stringForInfoDictionaryKey("Count"), std::nullopt) << "not a text";
    }
}

// Both a missing Info.plist and one cut off midway must give no value rather than fail.
TEST(Bundle, MissingOrBrokenInfoPlistGivesNoValue) {
    TempDir package;
    Bundle bundle(package.path());
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleVersion"), std::nullopt);
    writeFile(package / "Info.plist", "<plist><dict><key>x</key>");
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("x"), std::nullopt);
}

class LocalisedBundle : public testing::Test {
protected:
    void SetUp() override { writeFile(package / "Info.plist", kInfoXml); }
    TempDir package;
    // The user language is zh_CN, and LC_ALL is cleared so that only LANGUAGE sets it.
    fendaro::test::ScopedEnv language{"LANGUAGE", "zh_CN"};
    fendaro::test::ScopedEnv all{"LC_ALL", nullptr};
};

TEST_F(LocalisedBundle, LocalisedStringsFileWinsForItsKeysOnly) {
    // Comments in both styles and escaped quotes inside the value must be read.
    writeFile(package / "zh_CN.lproj/InfoPlist.strings",
              "/* 本地化 */\n\"CFBundleDisplayName\" = \"商城 \\\"店\\\"\";\n// end\n");
    Bundle bundle(package.path());
    EXPECT_EQ(bundle.stringForInfoDictionaryKey("CFBundleDisplayName"), "商城 \"店\"");
    EXPECT_EQ(bundle.stringForInfoDictionaryKey("CFBundleName"), "Fendaro");
}

TEST_F(LocalisedBundle, StringsFileMayBeUtf16OrAPlistAndTheLanguageAloneMatches) {
    // "zh.lproj" serves a zh_CN user; the file is UTF-16LE with a byte-order mark.
    std::string utf16 = "\xFF\xFE";
    // Each ASCII byte followed by a zero byte gives UTF-16LE.
    for (char c : std::string("\"CFBundleName\" = \"Local\";")) utf16 += {c, '\0'};
    writeFile(package / "zh.lproj/InfoPlist.strings", utf16);
    EXPECT_EQ(Bundle(package.path()).stringForInfoDictionaryKey("CFBundleName"), "Local");

    // A zh-CN.lproj folder is added next to zh.lproj, and its value is the one read.
    writeFile(package / "zh-CN.lproj/InfoPlist.strings",
              "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleName</key>"
              "<string>Plist</string></dict></plist>");
    EXPECT_EQ(Bundle(package.path()).stringForInfoDictionaryKey("CFBundleName"), "Plist");
}

TEST_F(LocalisedBundle, BrokenStringsFileIsPassedOver) {
    // The unterminated string makes the file unusable, so the value comes from Info.plist.
    writeFile(package / "zh_CN.lproj/InfoPlist.strings", "\"CFBundleName\" = \"unterminated");
    EXPECT_EQ(Bundle(package.path()).stringForInfoDictionaryKey("CFBundleName"), "Fendaro");
}

TEST(Bundle, MainFollowsSetMainPath) {
    TempDir package;
    // Sets process-wide state that every later Bundle::main() call sees.
    Bundle::setMainPath(package.path());
    EXPECT_EQ(Bundle::main().resourcePath(), package.path());
}

}  // namespace
