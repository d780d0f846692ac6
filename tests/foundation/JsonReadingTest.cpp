/*
 * Checks that readJsonContainer accepts one JSON document written in UTF-8, UTF-16 or UTF-32, in
 * either byte order, with or without a byte order mark. It accepts only an object or an array at
 * the top, and refuses nesting too deep to read. The UTF-16 and UTF-32 inputs come from a small
 * local encoder: codePoints turns UTF-8 into code points, and encode writes them back out through
 * putUnit. A last test checks decodeUtf8 on valid and invalid byte strings.
 */
#include "platform/foundation/JsonReading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::decodeUtf8;
using platform::readJsonContainer;

// The test's own encoder, so that the reader is not checked against itself.
std::u32string codePoints(const std::string& utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        unsigned char c = utf8[i];
        // The lead byte gives the number of continuation bytes: below 0x80 none, below 0xE0 one,
        // below 0xF0 two, otherwise three. The input is taken to be valid UTF-8, so no byte is
        // checked.
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for one, two or three
        // extra bytes. For E4 B8 AD, the result is 0x04, then (0x04<<6)|0x38 = 0x138, then
        // (0x138<<6)|0x2D = 0x4E2D.
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

// Writes the low `bytes` bytes of unit. Big endian puts the most significant byte first, and
// little endian puts it last.
void putUnit(std::string& out, std::uint32_t unit, int bytes, bool bigEndian) {
    for (int k = 0; k < bytes; ++k) {
        int shift = bigEndian ? 8 * (bytes - 1 - k) : 8 * k;
        out.push_back(static_cast<char>((unit >> shift) & 0xFF));
    }
}

std::string encode(const std::string& utf8, int unitBytes, bool bigEndian, bool withBom) {
    std::string out;
    std::u32string text = codePoints(utf8);
    // The byte order mark is added as code point U+FEFF, so it comes out in the same width and
    // byte order as the text.
    if (withBom) text.insert(text.begin(), U'\uFEFF');
    for (char32_t cp : text) {
        if (unitBytes == 4) {
            putUnit(out, cp, 4, bigEndian);
        } else if (cp >= 0x10000) {
            // A code point above the BMP becomes a surrogate pair. For U+1F600, 0x1F600-0x10000 =
            // 0xF600, which gives 0xD800+0x3D = 0xD83D and 0xDC00+0x200 = 0xDE00.
            putUnit(out, 0xD800 + ((cp - 0x10000) >> 10), 2, bigEndian);
            putUnit(out, 0xDC00 + ((cp - 0x10000) & 0x3FF), 2, bigEndian);
        } else {
            putUnit(out, cp, 2, bigEndian);
        }
    }
    return out;
}

// The document mixes BMP text with one character outside the BMP, so UTF-16 has to handle a
// surrogate pair. It also holds a number, a boolean, a null and a fraction.
const std::string kDocument = R"({"msg":"支付成功 😀","state":1,"list":[true,null,2.5]})";

TEST(JsonReading, ReadsTheSameDocumentInEveryUnicodeEncoding) {
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"UTF-8", kDocument},
        {"UTF-8 BOM", "\xEF\xBB\xBF" + kDocument},
        {"UTF-16LE", encode(kDocument, 2, false, false)},
        {"UTF-16BE", encode(kDocument, 2, true, false)},
        {"UTF-16LE BOM", encode(kDocument, 2, false, true)},
        {"UTF-16BE BOM", encode(kDocument, 2, true, true)},
        {"UTF-32LE", encode(kDocument, 4, false, false)},
        {"UTF-32BE", encode(kDocument, 4, true, false)},
        {"UTF-32LE BOM", encode(kDocument, 4, false, true)},
        {"UTF-32BE BOM", encode(kDocument, 4, true, true)},
    };
    const auto expected = nlohmann::json::parse(kDocument);
    for (const auto& c : cases) {
        auto value = readJsonContainer(c.bytes);
        ASSERT_TRUE(value) << c.name;
        EXPECT_EQ(*value, expected) << c.name;
    }
}

// Without a byte order mark, the encoding has to be told from where the zero bytes sit. "[]" in
// UTF-16 gives only 4 bytes to go on.
TEST(JsonReading, DetectsEncodingOfTheShortestContainers) {
    for (const char* document : {"[]", "{}", "[1]"}) {
        for (int unit : {2, 4})
            for (bool bigEndian : {false, true})
                EXPECT_TRUE(readJsonContainer(encode(document, unit, bigEndian, false)))
                    << document << " unit " << unit << " be " << bigEndian;
    }
}

TEST(JsonReading, AcceptsOnlyAnObjectOrAnArrayAtTheTop) {
    using namespace std::string_literals;
    // The refused inputs include: an empty input; scalars at the top, even one in UTF-16 with a
    // byte order mark; an HTML error page; a truncated object; a trailing comma; text after the
    // document; a lone UTF-8 byte order mark; and a byte that is not UTF-8 inside a string.
    const std::string refused[] = {
        "",          "\"text\"", "42",           "null",         "true",
        "<html><body>502 Bad Gateway</body></html>", "{\"a\":1",     "[1,]",   "{\"a\":1} x",
        "\xEF\xBB\xBF", "[\"\xFF\"]", "\xFF\xFE\x00\xD8", encode("\"only\"", 2, false, true),
    };
    for (const auto& bytes : refused) EXPECT_FALSE(readJsonContainer(bytes)) << bytes;
}

// A key whose value is null still counts as present in the object.
TEST(JsonReading, KeepsJsonNullAsAPresentValue) {
    auto value = readJsonContainer(R"({"a":null})");
    ASSERT_TRUE(value);
    ASSERT_TRUE(value->contains("a"));
    EXPECT_TRUE((*value)["a"].is_null());
}

TEST(JsonReading, RefusesNestingDeeperThanAnyAnswerNeedsInsteadOfExhaustingTheStack) {
    // 500 levels are read, but 100000 levels are refused with a plain false rather than by
    // recursing that deep.
    EXPECT_TRUE(readJsonContainer(std::string(500, '[') + std::string(500, ']')));
    EXPECT_FALSE(readJsonContainer(std::string(100000, '[') + std::string(100000, ']')));
    // Brackets inside strings do not count.
    EXPECT_TRUE(readJsonContainer("[\"" + std::string(10000, '[') + "\"]"));
}

// A zero byte is valid UTF-8 and is kept. Each refused input breaks UTF-8 differently: a lone
// 0xFF, a three-byte character cut short, an overlong form, an encoded surrogate, and a bad byte
// after a valid prefix.
TEST(DecodeUtf8, AcceptsValidUtf8IncludingZeroBytesAndRefusesTheRest) {
    using namespace std::string_literals;
    EXPECT_EQ(decodeUtf8("中文"), "中文");
    EXPECT_EQ(decodeUtf8("a\0b"s), "a\0b"s);
    EXPECT_EQ(decodeUtf8(""), "");
    for (const std::string& bad : {"\xFF"s, "\xE4\xB8"s, "\xC0\xAF"s, "\xED\xA0\x80"s, "ok\0\xFF"s})
        EXPECT_FALSE(decodeUtf8(bad)) << bad;
}

}  // namespace
