// The origin gate that decides which pages reach plug-ins: the origin each
// address names, and whether a list of allowed origins admits it.
#include "platform/shell/AccessRules.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

using platform::Url;

struct OriginCase {
    const char* address;
    std::optional<std::string> origin;
};

TEST(OriginRules, EachAddressNamesTheOriginItsServerIsReachedAt) {
    const OriginCase cases[] = {
        // User information is no part of the host, however it is written.
        {"http://good@evil/", "http://evil"},
        {"http://127.0.0.1:8090@evil.example/", "http://evil.example"},
        {"http://user:pw@127.0.0.1:8090/", "http://127.0.0.1:8090"},
        {"http://127.0.0.1:8090@@evil.example/", "http://evil.example"},
        {"http://a@127.0.0.1:8090@evil.example/", "http://evil.example"},
        {"http://evil.example#@127.0.0.1:8090/", "http://evil.example"},
        {"http://evil.example?@127.0.0.1:8090/", "http://evil.example"},
        // Letter case.
        {"HTTP://Shop.EXAMPLE/a?b#c", "http://shop.example"},
        {"HtTpS://SHOP.example", "https://shop.example"},
        // Default ports are left out, other ports kept.
        {"http://shop.example:80/", "http://shop.example"},
        {"https://shop.example:443", "https://shop.example"},
        {"ws://shop.example:80/", "ws://shop.example"},
        {"wss://shop.example:443/", "wss://shop.example"},
        {"http://shop.example:443/", "http://shop.example:443"},
        {"https://shop.example:80/", "https://shop.example:80"},
        {"https://shop.example:8443/x", "https://shop.example:8443"},
        {"ftp://shop.example:21/", "ftp://shop.example:21"},
        {"http://shop.example:0/", "http://shop.example:0"},
        {"http://shop.example:080/", "http://shop.example"},
        {"http://shop.example:/", "http://shop.example"},
        // A port that is no port names no server.
        {"http://127.0.0.1:8090:80/", std::nullopt},
        {"https://127.0.0.1:8090:443/", std::nullopt},
        {"http://shop.example:99999/", std::nullopt},
        {"http://shop.example:-1/", std::nullopt},
        {"http://shop.example:8o/", std::nullopt},
        // A trailing dot is another host name.
        {"http://shop.example./", "http://shop.example."},
        {"http://127.0.0.1.:8090/", "http://127.0.0.1.:8090"},
        // IPv6 literals keep their brackets.
        {"http://[::1]:8090/", "http://[::1]:8090"},
        {"http://[::1]:80/", "http://[::1]"},
        {"http://[::1/", std::nullopt},
        {"http://[shop.example]/", std::nullopt},
        {"http://[fe80::1%25eth0]/", std::nullopt},
        {"http://[fe80::1%eth0]/", std::nullopt},
        // International names: punycode as written, escapes never decoded into it.
        {"http://XN--BCHER-KVA.example/", "http://xn--bcher-kva.example"},
        {"http://b%C3%BCcher.example/", "http://b%c3%bccher.example"},
        {"http://%65vil.example/", "http://evil.example"},
        {"http://127.0.0.1%3A8090/", "http://127.0.0.1%3a8090"},
        // A semicolon does not end the host.
        {"http://127.0.0.1;evil/", std::nullopt},
        // Addresses without a host.
        {"file:///tmp/a.html", std::nullopt},
        {"file://127.0.0.1:8090/tmp/a.html", std::nullopt},
        {"about:blank", std::nullopt},
        {"data:text/html,<p>", std::nullopt},
        {"http:///nohost", std::nullopt},
        {"http://user@:8090/", std::nullopt},
        {"http:127.0.0.1:8090/", std::nullopt},
        {"blob:http://127.0.0.1:8090/x", std::nullopt},
        {"javascript://127.0.0.1:8090/%0Aalert(1)", "javascript://127.0.0.1:8090"},
    };
    for (const auto& c : cases) {
        auto url = Url::fromBrowserString(c.address);
        ASSERT_TRUE(url) << c.address;
        EXPECT_EQ(shell_access::originOf(*url), c.origin) << c.address;
    }
}

struct AdmissionCase {
    const char* address;
    bool admitted;
};

TEST(OriginRules, AListAdmitsItsOwnOriginsOnly) {
    const std::vector<std::string> allowed = {"http://127.0.0.1:8090", "https://shop.example/", "http://[::1]:8091",
                                              "wss://*"};
    const AdmissionCase cases[] = {
        {"http://127.0.0.1:8090/shop/cart.html?q=100%", true},
        {"HTTP://127.0.0.1:8090", true},
        {"https://shop.example:443/pay", true},
        {"https://SHOP.example/", true},
        {"http://[::1]:8091/", true},
        {"wss://anywhere.example:9/", true},
        {"http://127.0.0.1:8090@evil.example/", false},
        {"http://127.0.0.1:8090:80/", false},
        {"http://127.0.0.1.:8090/", false},
        {"http://127.0.0.1:8091/", false},
        {"https://127.0.0.1:8090/", false},
        {"http://shop.example/", false},
        {"https://shop.example.evil/", false},
        {"https://shop.example./", false},
        {"http://[::1]:8090/", false},
        {"ws://anywhere.example/", false},
        {"http://127.0.0.1;.shop.example:8090/", false},
        {"file:///tmp/index.html", false},
    };
    for (const auto& c : cases) {
        auto url = Url::fromBrowserString(c.address);
        ASSERT_TRUE(url) << c.address;
        EXPECT_EQ(shell_access::originListAdmits(allowed, *url), c.admitted) << c.address;
    }
    // Entries are origins too: a port that is no port admits nothing.
    EXPECT_FALSE(shell_access::originListAdmits({"http://127.0.0.1:8090:80"}, *Url::fromString("http://127.0.0.1:8090/")));
}

TEST(OriginRules, FileAddressesCountOnlyInsideTheFoldersAfterResolvingDotsAndLinks) {
    fendaro::test::TempDir root;
    const std::filesystem::path www = root / "www";
    std::filesystem::create_directories(www / "sub");
    std::filesystem::create_directories(root / "www-evil");
    std::filesystem::create_directory_symlink(root / "www-evil", www / "linked");
    const std::string base = Url::fileUrl(www.string()).absoluteString();
    const AdmissionCase cases[] = {
        {"/index.html", true},
        {"/sub/a.html?x=1#top", true},
        {"/sub/../index.html", true},
        {"/../www-evil/index.html", false},
        {"/%2e%2e/www-evil/index.html", false},
        {"/sub/..%2F..%2Fwww-evil/index.html", false},
        {"/linked/index.html", false},
        {"", false},
        {"/", false},
    };
    for (const auto& c : cases) {
        auto url = Url::fromString(base + c.address);
        ASSERT_TRUE(url) << c.address;
        EXPECT_EQ(shell_access::isFileInside(*url, {www.string()}), c.admitted) << c.address;
    }
    EXPECT_FALSE(shell_access::isFileInside(*Url::fromString("http://127.0.0.1:8090" + www.string() + "/index.html"),
                                            {www.string()}));
}

}  // namespace
