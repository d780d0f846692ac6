/*
 * Checks platform::Url and its helpers. fromString keeps the text byte for byte and refuses
 * characters a URL cannot hold. fromBrowserString escapes such characters instead of refusing
 * them. The accessors are checked against expected values: scheme, authority parts, port, path,
 * query, decoded query items, fragment and a loggable form. When the authority cannot be read, the
 * tests expect every part to be absent. File URL conversion and the two percent encoders are
 * checked for round trips and for escaping.
 */
#include "platform/foundation/Url.h"

#include <gtest/gtest.h>

namespace {

using platform::Url;

TEST(Url, TextThatCannotStandInAUrlMakesNone) {
    const char* refused[] = {"",
                             "http://a b/",
                             "http://a/b\n",
                             "http://a/\r",
                             "http://a/\t",
                             "http://a/\x7f",
                             "http://a/\x01",
                             "http://a/\xe4\xb8\xad",
                             "http://a/\"b\"",
                             "http://a/<b>",
                             "http://a\\@b/",
                             "http://a/b^c",
                             "http://a/`b`",
                             "http://a/{id}",
                             "http://a/b|c"};
    for (const char* text : refused) EXPECT_FALSE(Url::fromString(text)) << text;
    // An explicit length is needed here, since a plain char pointer would end the text at the NUL.
    EXPECT_FALSE(Url::fromString(std::string_view("http://a/\0b", 11)));
}

TEST(Url, KeepsTheTextUnchanged) {
    // Covers a relative reference and a scheme in upper case; neither is changed in
    // absoluteString.
    for (const char* text : {"http://127.0.0.1:8080/a?b=c&d=%E4#f", "file:///x/y", "relative/path", "FendaroAlipay://x"}) {
        auto url = Url::fromString(text);
        ASSERT_TRUE(url) << text;
        EXPECT_EQ(url->absoluteString(), text);
    }
}

// Characters that fromString refuses become %XX in upper-case hex: | becomes %7C, { becomes %7B, }
// becomes %7D and ^ becomes %5E. Existing escapes and a lone % stay as they were.
TEST(Url, BrowserAddressesHaveWhatAUrlCannotHoldEscaped) {
    const struct {
        const char* reported;
        const char* kept;
    } cases[] = {{"http://a/b?x=1|2", "http://a/b?x=1%7C2"},
                 {"http://a/?q=100%", "http://a/?q=100%"},
                 {"http://a/?q=%E4%B8%AD", "http://a/?q=%E4%B8%AD"},
                 {"http://a/{id}^", "http://a/%7Bid%7D%5E"}};
    for (const auto& c : cases) {
        auto url = Url::fromBrowserString(c.reported);
        ASSERT_TRUE(url) << c.reported;
        EXPECT_EQ(url->absoluteString(), c.kept);
    }
}

// The scheme is lower-cased. It must begin with a letter, followed only by letters, digits, + . or
// -. A leading digit, an empty scheme, or a '/' before the colon gives "".
TEST(Url, SchemeIsThePartBeforeAValidSchemeColon) {
    struct Case {
        const char* text;
        const char* scheme;
    } cases[] = {{"https://a/", "https"}, {"wx123://pay", "wx123"}, {"a+b.c-d:x", "a+b.c-d"}, {"FendaroAlipay://x", "fendaroalipay"},
                 {"relative/x:y", ""},    {"1abc://x", ""},        {":x", ""}};
    for (const auto& c : cases) EXPECT_EQ(Url::fromString(c.text)->scheme(), c.scheme) << c.text;
}

TEST(Url, PartsKeepTheirEscapesAndCase) {
    struct Case {
        const char* text;
        std::optional<std::string> userInfo;
        std::optional<std::string> host;
        int port;
        std::string path;
        std::optional<std::string> query;
    } cases[] = {
        {"http://u:p@Shop.Example:8080/a/b?c=d&e=%e4#f", "u:p", "Shop.Example", 8080, "/a/b", "c=d&e=%E4"},
        {"http://a@b@c/", "a@b", "c", -1, "/", std::nullopt},
        {"wx1://pay/?ret=%30&x=%zz", std::nullopt, "pay", -1, "/", "ret=0&x=%zz"},
        {"FendaroAlipay://safepay?resultStatus=9000", std::nullopt, "safepay", -1, "", "resultStatus=9000"},
        {"http://[::1]:80/", std::nullopt, "::1", 80, "/", std::nullopt},
        {"http://%41%3a/", std::nullopt, "A%3A", -1, "/", std::nullopt},
        {"file:///a/b%20c?x", std::nullopt, "", -1, "/a/b%20c", "x"},
        {"about:blank", std::nullopt, std::nullopt, -1, "blank", std::nullopt},
        {"wx1:pay/?ret=0", std::nullopt, std::nullopt, -1, "pay/", "ret=0"},
        // Parts that cannot be told apart: none at all.
        {"http://a:99999/x?y", std::nullopt, std::nullopt, -1, "", std::nullopt},
        {"http://a:1:2/x?y", std::nullopt, std::nullopt, -1, "", std::nullopt},
        {"http://[::1/x?y", std::nullopt, std::nullopt, -1, "", std::nullopt},
        {"http://a;b/x?y", std::nullopt, std::nullopt, -1, "", std::nullopt},
        {"relative/x?y", std::nullopt, std::nullopt, -1, "", std::nullopt},
    };
    for (const auto& c : cases) {
        auto url = Url::fromString(c.text);
        ASSERT_TRUE(url) << c.text;
        EXPECT_EQ(url->userInfo(), c.userInfo) << c.text;
        EXPECT_EQ(url->host(), c.host) << c.text;
        EXPECT_EQ(url->port(), c.port) << c.text;
        EXPECT_EQ(url->path(), c.path) << c.text;
        EXPECT_EQ(url->query(), c.query) << c.text;
    }
}

// Items are split on '&' and each name and value is percent-decoded. A name with no '=' has no
// value, while "e=" has an empty value. Empty segments are dropped, and so are items with a bad
// escape or a decoded NUL. A '+' stays a '+', and '?' inside the fragment starts no query.
TEST(Url, QueryItemsAreDecodedInTheirOrder) {
    using Items = std::vector<platform::UrlQueryItem>;
    struct Case {
        const char* text;
        Items items;
    } cases[] = {
        {"wx1://pay/?ret=%30&x=%zz&flag&e=", {{"ret", "0"}, {"flag", std::nullopt}, {"e", ""}}},
        {"a://h/?k%3D=v%26w&k=2+3&k=%E4%B8%AD", {{"k=", "v&w"}, {"k", "2+3"}, {"k", "中"}}},
        {"a://h/?x=%00&y=1&&", {{"y", "1"}}},
        {"a://h/?=v", {{"", "v"}}},
        {"a://h/#?x=1", {}},
        {"about:blank", {}},
        {"http://a:99999/?x=1", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Url::fromString(c.text)->queryItems(), c.items) << c.text;
}

// The log form lower-cases the scheme, keeps the host's case, resolves dot segments ("/a/../b"
// becomes "/b") and drops user info, query and fragment. A path that would begin with "//" keeps
// "/." in front of it. An unreadable URL gives nullopt.
TEST(Url, LogFormHasNoUserInformationQueryOrFragment) {
    struct Case {
        const char* text;
        std::optional<std::string> shown;
    } cases[] = {
        {"HTTP://u:p@Shop.Example:8080/a/../b?token=1#f", "http://Shop.Example:8080/b"},
        {"http://[::1]:8091/x?key=2", "http://[::1]:8091/x"},
        {"file:///a%20b/c?x#y", "file:///a%20b/c"},
        {"fendaro://pay#token", "fendaro://pay"},
        {"about:blank", "about:blank"},
        {"file:/..//x?q", "file:/.//x"},
        {"a:/.//x#f", "a:/.//x"},
        {"http://u:p@a:99999/x", std::nullopt},
        {"relative/x?y", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(Url::fromString(c.text)->loggableString(), c.shown) << c.text;
}

// Only the first '#' splits. "#" at the end gives an empty fragment, which is different from
// having no fragment.
TEST(Url, FragmentIsWhatFollowsTheFirstHash) {
    struct Case {
        const char* text;
        std::optional<std::string> fragment;
        std::string withoutFragment;
    } cases[] = {
        {"http://a/b?c#d#e", "d#e", "http://a/b?c"},
        {"fendaro://x#a?b", "a?b", "fendaro://x"},
        {"http://a/b?c", std::nullopt, "http://a/b?c"},
        {"http://a/b#", "", "http://a/b"},
    };
    for (const auto& c : cases) {
        auto url = Url::fromString(c.text);
        EXPECT_EQ(url->fragment(), c.fragment) << c.text;
        EXPECT_EQ(url->withoutFragment(), c.withoutFragment) << c.text;
    }
}

// Needs "//" directly after a valid scheme colon; a "//" anywhere later, or with no scheme, does
// not count.
TEST(Url, AuthorityFollowsTheSchemeEvenWhenItCannotBeRead) {
    struct Case {
        const char* text;
        bool hasAuthority;
    } cases[] = {
        {"http://x/", true},         {"file:///a", true},        {"http://[::1/x", true},
        {"wx1://pay", true},         {"mailto:a@b", false},      {"wx1:pay//x", false},
        {"a/b.html?next=http://x/", false}, {"relative//x", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Url::fromString(c.text)->hasAuthority(), c.hasAuthority) << c.text;
}

// The split happens at whichever of '?' or '#' comes first, and the second half keeps that
// separator.
TEST(Url, AReferenceSplitsAtItsFirstQuestionMarkOrHash) {
    using Split = std::pair<std::string_view, std::string_view>;
    EXPECT_EQ(platform::splitAtQueryOrFragment("a/b.html?x#y"), Split("a/b.html", "?x#y"));
    EXPECT_EQ(platform::splitAtQueryOrFragment("a/b.html#y?x"), Split("a/b.html", "#y?x"));
    EXPECT_EQ(platform::splitAtQueryOrFragment("index.html"), Split("index.html", ""));
    EXPECT_EQ(platform::splitAtQueryOrFragment("?x"), Split("", "?x"));
}

// fileUrl must escape the space and the non-ASCII bytes for fromString to accept the result;
// filePath decodes them back.
TEST(Url, FileUrlRoundTripsAPathWithSpacesAndChinese) {
    const std::string path = "/tmp/缓存 目录/index.html";
    Url url = Url::fileUrl(path);
    EXPECT_TRUE(url.isFileUrl());
    EXPECT_TRUE(Url::fromString(url.absoluteString())) << "a file URL must itself be a valid URL";
    EXPECT_EQ(url.filePath(), path);
}

// filePath ignores the host, query and fragment, accepts the scheme in any case, and decodes valid
// escapes. It leaves "%" and "%zz" as they are, and returns "" for a URL that is not a file URL.
TEST(Url, FilePathDropsHostQueryAndFragment) {
    EXPECT_EQ(Url::fromString("file://localhost/a/b%20c?x=1#top")->filePath(), "/a/b c");
    EXPECT_EQ(Url::fromString("FILE:///a")->filePath(), "/a");
    EXPECT_EQ(Url::fromString("http://a/b")->filePath(), "");
    EXPECT_EQ(Url::fromString("file:///a/100%/b%zz")->filePath(), "/a/100%/b%zz");
}

// Only A–Z, a–z, 0–9 and - . _ ~ stay; every other byte, NUL included, becomes %XX in upper-case
// hex. The "s" literal keeps the NUL inside the string. The path-segment encoder also escapes '/'
// and '?'.
TEST(Url, PercentEncodingKeepsOnlyUnreservedCharacters) {
    using namespace std::string_literals;
    EXPECT_EQ(platform::percentEncodeQueryValue("a b&c=d/中~-._"), "a%20b%26c%3Dd%2F%E4%B8%AD~-._");
    EXPECT_EQ(platform::percentEncodeQueryValue("a\0b"s), "a%00b");
    EXPECT_EQ(platform::percentEncodePathSegment("2024/001?x"), "2024%2F001%3Fx");
}

}  // namespace
