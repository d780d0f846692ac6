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
    EXPECT_FALSE(Url::fromString(std::string_view("http://a/\0b", 11)));
}

TEST(Url, KeepsTheTextUnchanged) {
    for (const char* text : {"http://127.0.0.1:8080/a?b=c&d=%E4#f", "file:///x/y", "relative/path", "FendaroAlipay://x"}) {
        auto url = Url::fromString(text);
        ASSERT_TRUE(url) << text;
        EXPECT_EQ(url->absoluteString(), text);
    }
}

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

TEST(Url, FileUrlRoundTripsAPathWithSpacesAndChinese) {
    const std::string path = "/tmp/缓存 目录/index.html";
    Url url = Url::fileUrl(path);
    EXPECT_TRUE(url.isFileUrl());
    EXPECT_TRUE(Url::fromString(url.absoluteString())) << "a file URL must itself be a valid URL";
    EXPECT_EQ(url.filePath(), path);
}

TEST(Url, FilePathDropsHostQueryAndFragment) {
    EXPECT_EQ(Url::fromString("file://localhost/a/b%20c?x=1#top")->filePath(), "/a/b c");
    EXPECT_EQ(Url::fromString("FILE:///a")->filePath(), "/a");
    EXPECT_EQ(Url::fromString("http://a/b")->filePath(), "");
    EXPECT_EQ(Url::fromString("file:///a/100%/b%zz")->filePath(), "/a/100%/b%zz");
}

TEST(Url, PercentEncodingKeepsOnlyUnreservedCharacters) {
    EXPECT_EQ(platform::percentEncodeQueryValue("a b&c=d/中~-._"), "a%20b%26c%3Dd%2F%E4%B8%AD~-._");
    EXPECT_EQ(platform::percentEncodePathSegment("2024/001?x"), "2024%2F001%3Fx");
}

}  // namespace
