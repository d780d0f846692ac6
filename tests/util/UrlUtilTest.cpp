/*
 * Table tests for the URL helpers, each also run with an absent input: the source before the
 * scheme separator, the query string and its split into pairs, and percent encoding and decoding
 * with their UTF-8 checks.
 */
#include "util/UrlUtil.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;
using Text = std::optional<std::string>;
constexpr std::nullopt_t absent = std::nullopt;

struct TextCase {
    Text input;
    Text expected;
};

// Quotes present text so an empty string reads apart from an absent one in failure messages.
std::string show(const Text& text) { return text ? "\"" + *text + "\"" : "<absent>"; }

TEST(UrlUtil, SourceIsThePartBeforeTheFirstSchemeSeparator) {
    // Only the first :// counts; an empty source is still text, but no :// at all, as in mailto:,
    // gives nothing.
    const TextCase cases[] = {
        {"wx0123://pay/?returnKey=&ret=0", "wx0123"},
        {"a://b://c", "a"},
        {"://x", ""},
        {"FendaroAlipay://safepay/?%7B%22memo%22%7D", "FendaroAlipay"},
        {"mailto:someone@example.com", absent},
        {"", absent},
        {absent, absent},
    };
    for (const auto& c : cases) EXPECT_EQ(UrlUtil::source(c.input), c.expected) << show(c.input);
}

TEST(UrlUtil, QueryStringIsThePartAfterTheFirstQuestionMark) {
    // With no question mark the whole input is the query, as for a=1.
    const TextCase cases[] = {
        {"http://a/p?x=1&y=2", "x=1&y=2"},
        {"a=1", "a=1"},
        {"http://a/p?", ""},
        {"http://a/p?x=?y", "x=?y"},
        {"?", ""},
        {absent, absent},
    };
    for (const auto& c : cases) EXPECT_EQ(UrlUtil::queryString(c.input), c.expected) << show(c.input);
}

// Values stay undecoded, a later key overwrites an earlier one, a piece without = is dropped, a
// value ends at its second =, and an empty key is kept.
TEST(UrlUtil, GetDataSplitsTheQueryRawLaterKeysWinning) {
    struct Case {
        Text input;
        std::optional<UrlUtil::Query> expected;
    } const cases[] = {
        {"http://a/p?x=1&y=2&x=3", UrlUtil::Query{{"x", "3"}, {"y", "2"}}},
        {"k=a+b%20c", UrlUtil::Query{{"k", "a+b%20c"}}},
        {"?empty=&=nokey", UrlUtil::Query{{"empty", ""}, {"", "nokey"}}},
        {"?a=1=2", UrlUtil::Query{{"a", "1"}}},
        {"?flag&&b=2&", UrlUtil::Query{{"b", "2"}}},
        {"http://a/p?", UrlUtil::Query{}},
        {absent, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(UrlUtil::getData(c.input), c.expected) << show(c.input);
}

TEST(UrlUtil, EncodeEscapesEachUtf8ByteOfWhatMayNotStandInAUrl) {
    // Reserved and unreserved URL characters pass through; everything else is escaped byte by byte
    // in upper-case hex, and input that is not valid UTF-8 gives nothing.
    const TextCase cases[] = {
        {"a b", "a%20b"},
        {"中", "%E4%B8%AD"},
        {"http://h/p?a=1&b=2;c:d@e+f$g,h/i", "http://h/p?a=1&b=2;c:d@e+f$g,h/i"},
        {"-_.!~*'()", "-_.!~*'()"},
        {"#%\"<>[\\]^`{|}", "%23%25%22%3C%3E%5B%5C%5D%5E%60%7B%7C%7D"},
        {"\n\x7f", "%0A%7F"},
        {"", ""},
        {"\xFF", absent},
        {absent, absent},
    };
    for (const auto& c : cases) EXPECT_EQ(UrlUtil::encode(c.input), c.expected) << show(c.input);
}

TEST(UrlUtil, DecodeReadsEscapesAsUtf8AndRefusesWhatCannotBeDecoded) {
    // Hex digits of either case are read, + stays a plus, and the decoded bytes must form valid
    // UTF-8: a truncated sequence, an overlong form such as %C0%AF or a lone byte is refused,
    // while %00 yields a NUL.
    const TextCase cases[] = {
        {"a%20b", "a b"},
        {"%E4%b8%AD", "中"},
        {"a+b", "a+b"},
        {"plain/中", "plain/中"},
        {"%25", "%"},
        {"%00x", "\0x"s},
        {"", ""},
        {"ends%", absent},
        {"ends%2", absent},
        {"%G0", absent},
        {"%2G", absent},
        {"%FF", absent},
        {"%E4%B8", absent},
        {"%E4%B8x%AD", absent},
        {"%C0%AF", absent},
        {"\xFF", absent},
        {absent, absent},
    };
    for (const auto& c : cases) EXPECT_EQ(UrlUtil::decode(c.input), c.expected) << show(c.input);
}

TEST(UrlUtil, DecodeUndoesEncode) {
    for (const char* text : {"支付 成功#1%", "wx://a?b=c d", "\t~"}) EXPECT_EQ(UrlUtil::decode(UrlUtil::encode(text)), text);
}

}  // namespace
