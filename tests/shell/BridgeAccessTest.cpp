#include "platform/shell/AccessRules.h"
#include "platform/shell/BridgeMessage.h"
#include "platform/shell/BridgeScript.h"
#include "platform/ui/Keyboard.h"
#include "shell/MainViewController.h"
#include "tests/shell/ShellFixture.h"

#include <filesystem>

namespace shell_test {
namespace {

class BridgeAccessTest : public ShellFixture {
protected:
    void SetUp() override {
        package.writeConfig(probeConfig({{"allowBridge", {"http://127.0.0.1:8090"}},
                                         {"allowNavigation", {"http://127.0.0.1:8091"}}}));
        fendaro::test::writeFile(std::filesystem::path(home.cacheWww()) / "index.html", "cached");
        show(MainViewController::init());
        ui::Keyboard::shared() = ui::Keyboard();
    }
    void TearDown() override { ui::Keyboard::shared() = ui::Keyboard(); }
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
        platform::UrlRequest request;
        if (!c.page.empty()) request.url = platform::Url::fromString(c.page);
        ASSERT_TRUE(c.page.empty() || request.url) << c.name;
        engine->loadRequest(request);
        EXPECT_EQ(engine->documentScript().has_value(), c.allowed) << c.name;
        engine->deliverBridgeMessage(R"(["id","Probe","run",[]])");
        EXPECT_EQ(!journal.empty(), c.allowed) << c.name;
        EXPECT_EQ(log.contains("may call plug-ins"), !c.allowed) << c.name;
    }
}

// The page's own document, then a remote one it navigates to, then its own
// again: each document has its own token, the remote one none, and a token is
// worth nothing once its document has gone.
TEST_F(BridgeAccessTest, EachDocumentHasItsOwnTokenAndOldTokensAreRefused) {
    load(ownPage());
    std::optional<std::string> first = engine->documentBridgeToken();
    ASSERT_TRUE(first);
    ASSERT_TRUE(engine->navigate(*platform::Url::fromString("http://127.0.0.1:8091/remote.html")));
    EXPECT_FALSE(engine->documentScript());

    struct Attempt {
        const char* name;
        std::function<std::string()> text;
    };
    const std::vector<Attempt> attempts = {
        {"no token", [] { return std::string(R"(["a","Probe","run",[]])"); }},
        {"the earlier document's token", [&] { return *first + R"(["b","Probe","run",[]])"; }},
        {"a token of the right length", [] { return std::string(32, 'a') + R"(["c","Probe","run",[]])"; }},
        {"an editing notice", [&] { return *first + R"({"editing":true})"; }},
    };
    for (const auto& attempt : attempts) {
        log.clear();
        engine->postScriptMessage(attempt.text());
        EXPECT_TRUE(log.contains("Page call refused")) << attempt.name;
    }
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(ui::Keyboard::shared().isVisible());

    load(ownPage());
    std::optional<std::string> second = engine->documentBridgeToken();
    ASSERT_TRUE(second);
    EXPECT_NE(*second, *first);
    engine->postScriptMessage(*first + R"(["stale","Probe","run",[]])");
    EXPECT_TRUE(journal.empty());
    engine->postScriptMessage(*second + R"(["fresh","Probe","run",[]])");
    EXPECT_EQ(journal, (std::vector<std::string>{"run fresh", "end fresh"}));
}

// Editing notices pass the same token check as page calls; a text field of the
// screen holding the keyboard keeps it up when the page leaves editing.
TEST_F(BridgeAccessTest, EditingNoticesOfTheDocumentMoveTheKeyboard) {
    load(ownPage());
    engine->deliverBridgeMessage(R"({"editing":true})");
    EXPECT_TRUE(ui::Keyboard::shared().isVisible());
    engine->deliverBridgeMessage(R"({"editing":false})");
    EXPECT_FALSE(ui::Keyboard::shared().isVisible());
    log.clear();
    engine->deliverBridgeMessage(R"({"editing":"yes"})");
    engine->deliverBridgeMessage(R"({"editing":true,"more":1})");
    EXPECT_FALSE(ui::Keyboard::shared().isVisible());
    EXPECT_TRUE(log.contains("Page call refused: not an editing notice"));
}

// The document that commits is the prepared one only at the prepared address
// (a fragment aside); any other document gets no bridge.
TEST_F(BridgeAccessTest, OnlyTheDocumentAtThePreparedAddressGetsTheBridge) {
    auto controller = std::static_pointer_cast<ShellViewController>(window->rootViewController());
    const std::pair<std::string, bool> commits[] = {
        {ownPage(), true},
        {ownPage() + "#top", true},
        {ownPage() + "?other=1", false},
        {"http://127.0.0.1:8091/", false},
    };
    for (const auto& [committed, accepted] : commits) {
        journal.clear();
        auto script = controller->engineScriptForDocument(*platform::Url::fromString(ownPage()));
        ASSERT_TRUE(script);
        controller->engineDidCommitDocument(platform::Url::fromString(committed));
        engine->postScriptMessage(*shell_bridge::tokenOfBridgeScript(*script) + R"(["x","Probe","run",[]])");
        EXPECT_EQ(!journal.empty(), accepted) << committed;
    }
    journal.clear();
    controller->engineDidCommitDocument(platform::Url::fromString(ownPage()));  // nothing prepared
    engine->postScriptMessage(R"(["y","Probe","run",[]])");
    EXPECT_TRUE(journal.empty());
}

TEST_F(BridgeAccessTest, DeepAndLargeMessagesAreRefusedWithOneLine) {
    load(ownPage());
    struct Case {
        const char* name;
        std::string message;
        bool accepted;
    };
    auto nested = [](std::size_t depth) {
        return std::string(R"(["n","Probe","run",)") + std::string(depth - 1, '[') + std::string(depth - 1, ']') +
               "]";
    };
    std::string padding(shell_bridge::kMaxMessageBytes, ' ');
    const std::vector<Case> cases = {
        {"512 levels", nested(512), true},
        {"513 levels", nested(513), false},
        {"a million levels", nested(1000000), false},
        {"brackets in a text do not count", R"(["t","Probe","run",[")" + std::string(5000, '[') + R"("]])", true},
        {"nor after an escaped quote", R"(["q","Probe","run",["\")" + std::string(5000, '[') + R"(\\"]])", true},
        {"a text ending in a backslash closes",
         R"(["b","Probe","run",["\\",)" + std::string(600, '[') + std::string(600, ']') + "]]", false},
        {"larger than the limit", R"(["l","Probe","run",[]])" + padding, false},
    };
    for (const auto& c : cases) {
        journal.clear();
        log.clear();
        engine->deliverBridgeMessage(c.message);
        EXPECT_EQ(!journal.empty(), c.accepted) << c.name;
        EXPECT_EQ(log.lines().size(), c.accepted ? 0u : 1u) << c.name;
    }
}

TEST_F(BridgeAccessTest, MalformedMessagesAreRefused) {
    const char* refused[] = {
        "not json", "{}", "[]", R"(["id","Probe"])", R"([1,"Probe","run",[]])", R"(["id",2,"run",[]])",
        R"(["id","Probe","run",{"a":1}])", R"(["id","Probe","run",[],"extra"])",
    };
    for (const char* message : refused) {
        load(ownPage());  // each document logs a few refusals a second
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
