#include "platform/foundation/Digest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

template <std::size_t N>
std::string hex(const std::array<std::uint8_t, N>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (auto b : bytes) out += {digits[b >> 4], digits[b & 15]};
    return out;
}

// Known answers from md5sum and sha1sum.
TEST(Digest, MatchesKnownAnswers) {
    using namespace std::string_literals;
    struct Case {
        std::string bytes;
        const char* md5;
        const char* sha1;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"微信支付", "bffe28c8b7fe87d04870fc1d626296bd", "64aeba8fbc56cbdaef133aa1bbca11ae6a496ce9"},
        // The platform digest takes every byte, a zero byte too.
        {"a\0b"s, "70350f6027bce3713f6b76473084309b", nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hex(platform::md5(c.bytes)), c.md5) << c.bytes;
        if (c.sha1) {
            EXPECT_EQ(hex(platform::sha1(c.bytes)), c.sha1) << c.bytes;
        }
    }
}

}  // namespace
