#include "platform/shell/AccessRules.h"
#include "shell/MainViewController.h"
#include "tests/shell/ShellFixture.h"

#include <filesystem>

namespace shell_test {
namespace {

class BridgeAccessTest : public ShellFixture {
protected:
    void SetUp() override {
        package.writeConfig(probeConfig({{"allowBridge", {"http://127.0.0.1:8090"}}}));
        fendaro::test::writeFile(std::filesystem::path(home.cacheWww()) / "index.html", "cached");
        show(MainViewController::init());
    }
};

struct PageCase {
    const char* name;
    std::string page;  // "" for none
    bool allowed;
};

TEST_F(BridgeAccessTest, OnlyOwnPagesAndListedOriginsReachPlugins) {
    fendaro::test::TempDir elsewhere;
    fendaro::test::writeFile(elsewhere / "www/index.html", "foreign");
    std::filesystem::create_symlink(elsewhere / "www", std::filesystem::path(home.cacheWww()) / "linked");
    const PageCase cases[] = {
        {"CachedPage", fileAddress(home.cacheWww() + "/index.html"), true},
        {"CachedSubPage", fileAddress(home.cacheWww() + "/sub/a.html") + "?q=1#f", true},
        {"PackagedPage", fileAddress(package.wwwPath() + "/index.html"), true},
        {"ListedOrigin", "http://127.0.0.1:8090/shop/cart.html", true},
        {"ListedOriginOtherCase", "HTTP://127.0.0.1:8090/", true},
        {"OtherPort", "http://127.0.0.1:8091/", false},
        {"OtherScheme", "https://127.0.0.1:8090/", false},
        {"UserInfoTrick", "http://127.0.0.1:8090@evil.example/", false},
        {"ForeignSite", "https://evil.example/index.html", false},
        {"PackageFileOutsideWww", fileAddress(package.path() + "/config.json"), false},
        {"DotDotOutOfTheCache", fileAddress(home.cacheWww() + "/../www-evil/index.html"), false},
        {"SymlinkOutOfTheCache", fileAddress(home.cacheWww() + "/linked/index.html"), false},
        {"OtherFile", "file:///tmp/index.html", false},
        {"Blank", "about:blank", false},
        {"NoAddress", "", false},
    };
    for (const auto& c : cases) {
        journal.clear();
        log.clear();
        std::optional<platform::Url> page;
        if (!c.page.empty()) page = platform::Url::fromString(c.page);
        ASSERT_TRUE(c.page.empty() || page) << c.name;
        engine->deliverBridgeMessage(R"(["id","Probe","run",[]])", page);
        EXPECT_EQ(!journal.empty(), c.allowed) << c.name;
        EXPECT_EQ(log.contains("may not call plug-ins"), !c.allowed) << c.name;
    }
}

TEST_F(BridgeAccessTest, MalformedMessagesAreRefused) {
    const char* refused[] = {
        "not json", "{}", "[]", R"(["id","Probe"])", R"([1,"Probe","run",[]])", R"(["id",2,"run",[]])",
        R"(["id","Probe","run",{"a":1}])", R"(["id","Probe","run",[],"extra"])",
    };
    for (const char* message : refused) {
        log.clear();
        engine->deliverBridgeMessage(message);
        EXPECT_TRUE(journal.empty()) << message;
        EXPECT_TRUE(log.contains("Page call refused")) << message;
    }
    engine->deliverBridgeMessage(R"([null,"Probe","run"])");
    EXPECT_EQ(journal, (std::vector<std::string>{"run -", "end -"}));
}

struct NavigationCase {
    const char* address;
    bool allowed;
};

TEST_F(ShellFixture, NavigationFollowsTheConfiguredOrigins) {
    package.writeConfig(probeConfig({{"allowNavigation", {"https://*", "http://127.0.0.1:8091/"}},
                                     {"allowBridge", {"http://127.0.0.1:8090"}}}));
    auto controller = show(MainViewController::init());
    const NavigationCase cases[] = {
        {"https://any.example/page", true},
        {"http://127.0.0.1:8091/check", true},
        {"http://127.0.0.1:8090/shop", true},
        {"http://127.0.0.1:8092/", false},
        {"http://elsewhere.example/", false},
        {"ftp://127.0.0.1:8091/", false},
        {"file:///etc/passwd", false},
        {"about:blank", true},
    };
    for (const auto& c : cases) {
        platform::UrlRequest request;
        request.url = platform::Url::fromString(c.address);
        EXPECT_EQ(controller->webViewEngine()->canLoadRequest(request), c.allowed) << c.address;
    }
    platform::UrlRequest ownPage;
    ownPage.url = platform::Url::fileUrl(package.wwwPath() + "/index.html");
    EXPECT_TRUE(controller->webViewEngine()->canLoadRequest(ownPage));
}

TEST(OriginTest, OriginsAreLowerCaseWithoutDefaultPorts) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"HTTP://Shop.Example:80/a?b#c", "http://shop.example"},
        {"https://shop.example:443", "https://shop.example"},
        {"https://shop.example:8443/x", "https://shop.example:8443"},
        {"http://user:pw@127.0.0.1:8090/", "http://127.0.0.1:8090"},
        {"file:///tmp/a.html", std::nullopt},
        {"about:blank", std::nullopt},
        {"http:///nohost", std::nullopt},
    };
    for (const auto& [address, origin] : cases) {
        EXPECT_EQ(shell_access::originOf(*platform::Url::fromString(address)), origin) << address;
    }
    EXPECT_TRUE(shell_access::originListAdmits({"*"}, *platform::Url::fromString("file:///x")));
    EXPECT_FALSE(shell_access::originListAdmits({}, *platform::Url::fromString("http://a/")));
}

}  // namespace
}  // namespace shell_test
