/*
 * Checks Utils::md5 and Utils::sha1 against a table of texts with known digests, covering empty
 * text, ASCII, multi-byte UTF-8 text and strings with an embedded NUL. The first test compares
 * each result with its expected hex text. The second checks that, for every case, an MD5 is 32
 * characters with no lower-case letter and a SHA-1 is 40 characters with no upper-case letter.
 */
#include "util/Utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace {

using namespace std::string_literals;

// Answers computed with md5sum and sha1sum over the UTF-8 bytes.
struct DigestCase {
    // Cases with a NUL are built with the s literal so the std::string keeps the bytes after it;
    // the lone "\0" case expects the same digests as the empty text.
    std::string text;
    // MD5 answers are upper-case hex and SHA-1 answers lower-case, as the first test's name says
    // Utils returns them.
    const char* md5;
    const char* sha1;
} const kCases[] = {
    {"", "D41D8CD98F00B204E9800998ECF8427E", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {"abc", "900150983CD24FB0D6963F7D28E17F72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"The quick brown fox jumps over the lazy dog", "9E107D9D372BB6826BD81D3542A419D6",
     "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12"},
    {"微信支付", "BFFE28C8B7FE87D04870FC1D626296BD", "64aeba8fbc56cbdaef133aa1bbca11ae6a496ce9"},
    {"appid=wx&key=秘密", "8BA2D8342544B58A054C862BCD56A358", "9a4c31690d41acd00fab1d8296cddc20496cb372"},
    // Only the bytes before U+0000 are digested: these equal the digests of "before".
    {"before\0after"s, "2F44417567BC123BD7C60DE8C2A2B444", "51de2b835bd35a67eb32dbcd3d77d4b96e5aa39d"},
    {"\0"s, "D41D8CD98F00B204E9800998ECF8427E", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
};

TEST(UtilsDigest, Md5IsUpperCaseAndSha1LowerCaseHexOfTheBytesBeforeTheFirstNul) {
    for (const auto& c : kCases) {
        EXPECT_EQ(Utils::md5(c.text), c.md5) << c.text;
        EXPECT_EQ(Utils::sha1(c.text), c.sha1) << c.text;
    }
}

TEST(UtilsDigest, DigestTextsHaveTheirLengthAndCaseForEveryInput) {
    for (const auto& c : kCases) {
        auto md5 = Utils::md5(c.text);
        auto sha1 = Utils::sha1(c.text);
        EXPECT_EQ(md5.size(), 32u);
        EXPECT_EQ(sha1.size(), 40u);
        // Only letters are tested: digits are neither lower nor upper case, so a hex string passes
        // when every letter in it has the expected case.
        EXPECT_TRUE(std::none_of(md5.begin(), md5.end(), [](char ch) { return std::islower(ch); })) << md5;
        EXPECT_TRUE(std::none_of(sha1.begin(), sha1.end(), [](char ch) { return std::isupper(ch); })) << sha1;
    }
}

}  // namespace
