// The bridge's JSON reader and writer stand in for nlohmann's parse and dump:
// every text must come out exactly as nlohmann reads and writes it, also for
// big texts and for input that is no JSON or no UTF-8.
#include "platform/shell/BridgeJson.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using nlohmann::json;
using shell_bridge::appendJson;
using shell_bridge::readJson;

constexpr std::size_t kDepth = 512;

std::string written(const json& value) {
    std::string out = "prefix:";
    appendJson(out, value);
    return out;
}

// Discarded values never compare equal; numbers of different types may.
void expectSame(const json& actual, const json& expected, std::string_view input) {
    std::string shown(input.substr(0, 60));
    ASSERT_EQ(actual.is_discarded(), expected.is_discarded()) << shown;
    EXPECT_EQ(actual.type(), expected.type()) << shown;
    EXPECT_EQ(actual.dump(), expected.dump()) << shown;
}

std::string big(std::string_view piece, std::size_t bytes) {
    std::string text;
    while (text.size() < bytes) text += piece;
    return text;
}

// Runs longer than what the writer and reader buffer, and shorter than the
// buffer itself, after something already buffered: they must keep their place.
const std::vector<std::string>& texts() {
    static const std::vector<std::string> cases = {
        "", "ping", "quote \" and backslash \\ and slash /", "\b\f\n\r\t", std::string("nul \0 inside", 12),
        "\x01\x1f\x7f", "line \u2028 paragraph \u2029", "中文 and é and 😀", "</script><!--",
        "bad \xff byte", "cut \xe4\xb8", "overlong \xc0\xaf", "surrogate \xed\xa0\x80", "past max \xf4\x90\x80\x80",
        "lone continuation \x80 then text", big("abc\"\\\n\u2028中", 300 * 1024), big("plain", 1024 * 1024),
        big("x\xfe", 100 * 1024), std::string(300, 'a'),
        "\n" + std::string(2000, 'b') + "\"" + std::string(257, 'c') + "\u00e9" + std::string(4000, 'd')};
    return cases;
}

TEST(BridgeJsonTest, WritesTextsExactlyAsNlohmannDumpsThem) {
    for (const auto& text : texts()) {
        json value = text;
        EXPECT_EQ(written(value), "prefix:" + value.dump(-1, ' ', false, json::error_handler_t::replace))
            << text.substr(0, 40);
    }
}

TEST(BridgeJsonTest, WritesNestedValuesExactlyAsNlohmannDumpsThem) {
    json value = {{"list", {1, -2, 3.5, true, nullptr, "a\"b", json::array(), json::object()}},
                  {"text\n\xff", {{"inner", "\u2028"}}},
                  {"number", 18446744073709551615ULL}};
    EXPECT_EQ(written(value), "prefix:" + value.dump(-1, ' ', false, json::error_handler_t::replace));
}

TEST(BridgeJsonTest, ReadsWrittenTextsBackAsNlohmannDoes) {
    for (const auto& text : texts()) {
        for (bool asciiOnly : {false, true}) {
            std::string encoded = json(text).dump(-1, ' ', asciiOnly, json::error_handler_t::replace);
            expectSame(readJson(encoded, kDepth), json::parse(encoded), encoded);
        }
    }
}

TEST(BridgeJsonTest, ReadsAsNlohmannParses) {
    const std::vector<std::string> inputs = {
        R"(["id","Echo","echo",["ping"]])", R"([null,"s","a"])", R"( [ 1 , -0 , 2.50 , 1e3 , -1E-2 , 18446744073709551615 ] )",
        "-9223372036854775809", "123456789012345678901234567890", R"({"editing":true})", R"({"a":1,"a":2})",
        R"({"b":[],"a":{}})", "\xEF\xBB\xBF[1]", "\xEF\xBB[1]", R"("\u0000\u00e9\u2028\ud83d\ude00\/")",
        R"("\ud800")", R"("\udc00")", R"("\ud800\u0041")", R"("\ud800x")", R"("\u12")", R"("\uZZZZ")", R"("\x")",
        "\"raw\ncontrol\"", "\"\x7f\"", "\"\xff\"", "\"\xe4\xb8\xad\"", "\"\xed\xa0\x80\"", "\"\xf0\x8f\xbf\xbf\"",
        "[1,]", "[,1]", "{\"a\"}", "{\"a\":1,}", "{1:2}", "01", "1.", ".5", "-", "+1", "1e", "tru", "truex", "nul",
        "[true false]", "[1 2]", "[]]", "[", "", " ", "\"open", "[\"a\"\"b\"]", "[1]x", "/*c*/[1]", "NaN",
        std::string("[\"a\0b\"]", 7), std::string("[1]\0", 4), std::string("[1] \0junk", 9),
        std::string("[1,\0]", 5)};
    for (const auto& input : inputs) expectSame(readJson(input, kDepth), json::parse(input, nullptr, false), input);
}

// Text is examined sixteen bytes at a time: every kind of byte that needs a
// closer look, alone or two together, at every place around the edges of the
// first three blocks, in texts that end inside or just after a block.
TEST(BridgeJsonTest, SpecialBytesAtEveryPlaceAroundTheBlockEdges) {
    const std::vector<std::string> specials = {"\"", "\\", "\n", "\x01", "\x1f", "\u00e9", "\u4e2d", "\U0001F600",
                                               "\xff", "\xe4\xb8", "\"\\", "\\\"", "\n\u4e2d"};
    for (std::size_t length : {15, 16, 17, 31, 32, 33, 47, 48, 49}) {
        for (const auto& special : specials) {
            for (std::size_t at = 0; at + special.size() <= length; ++at) {
                std::string text(length, 'a');
                text.replace(at, special.size(), special);
                json value = text;
                std::string expected = value.dump(-1, ' ', false, json::error_handler_t::replace);
                ASSERT_EQ(written(value), "prefix:" + expected) << length << " " << at << " " << special;
                for (bool asciiOnly : {false, true}) {
                    std::string encoded = value.dump(-1, ' ', asciiOnly, json::error_handler_t::replace);
                    expectSame(readJson(encoded, kDepth), json::parse(encoded), encoded);
                }
                std::string unescaped = "\"" + text + "\"";
                expectSame(readJson(unescaped, kDepth), json::parse(unescaped, nullptr, false), unescaped);
            }
        }
    }
}

TEST(BridgeJsonTest, RefusesNestingDeeperThanTheLimit) {
    std::string atLimit = std::string(kDepth, '[') + std::string(kDepth, ']');
    std::string pastLimit = "[" + atLimit + "]";
    expectSame(readJson(atLimit, kDepth), json::parse(atLimit), atLimit);
    EXPECT_TRUE(readJson(pastLimit, kDepth).is_discarded());
    EXPECT_TRUE(readJson(std::string(kDepth + 1, '{'), kDepth).is_discarded());
}

}  // namespace
