/*
 * Checks the three digest functions against fixed answers for a handful of inputs. MD5 comes back
 * in uppercase hex, while SHA-1 and SHA-256 come back in lowercase hex.
 */
#include "platform/foundation/Digest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Known answers from md5sum, sha1sum and sha256sum.
TEST(Digest, MatchesKnownAnswers) {
    using namespace std::string_literals;
    // A null sha1 or sha256 pointer means that digest is not checked for that input, while md5 is
    // checked for every case.
    struct Case {
        std::string bytes;
        const char* md5;
        const char* sha1;
        const char* sha256;
    } cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72", "a9993e364706816aba3e25717850c26c9cd0d89d",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"微信支付", "BFFE28C8B7FE87D04870FC1D626296BD", "64aeba8fbc56cbdaef133aa1bbca11ae6a496ce9", nullptr},
        // The platform digest takes every byte, a zero byte too.
        {"a\0b"s, "70350F6027BCE3713F6B76473084309B", nullptr, nullptr},
    };
    // The cases cover an empty input, a short ASCII input, non-ASCII UTF-8 input, and a zero byte
    // in the middle, which only survives because the string is built with the s suffix.
    for (const auto& c : cases) {
        EXPECT_EQ(platform::md5UpperHex(c.bytes), c.md5) << c.bytes;
        if (c.sha1) {
            EXPECT_EQ(platform::sha1Hex(c.bytes), c.sha1) << c.bytes;
        }
        if (c.sha256) {
            EXPECT_EQ(platform::sha256Hex(c.bytes), c.sha256) << c.bytes;
        }
    }
}

}  // namespace
