/*
 * Checks how MainViewController resolves and loads its start page. resourcePath prefers the cache
 * folder over the package. A table traces each configured startPage to the single address that is
 * loaded and checked. Two tests cover a start page that cannot be found, with and without an error
 * page. A final test checks the web view's place and size inside the root view. Tests that need a
 * configuration write it into the package before creating the controller.
 */
#include "shell/MainCommandDelegate.h"
#include "shell/MainViewController.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/CaseName.h"

#include <filesystem>

namespace shell_test {
namespace {

class StartPageTest : public ShellFixture {
protected:
    // Writing the cached index.html also creates the cache folder, and the folder's existence is
    // what makes the controller pick the cache.
    void seedCache() { fendaro::test::writeFile(std::filesystem::path(home.cacheWww()) / "index.html", "cached"); }
    std::string cachedIndex() const { return fileAddress(home.cacheWww() + "/index.html"); }
    std::string packagedPage(const std::string& page) const { return fileAddress(package.wwwPath() + "/" + page); }
};

TEST_F(StartPageTest, ResourcePathPrefersTheCacheFolderWheneverItExists) {
    package.writeWww("sub/page.html", "packaged sub page");
    auto controller = MainViewController::init();
    // The command delegate is available straight after init, before any view is loaded.
    auto& delegate = *controller->commandDelegate();
    std::string packaged = package.wwwPath();

    EXPECT_EQ(delegate.resourcePath("index.html"), packaged + "/index.html");
    EXPECT_EQ(delegate.resourcePath("sub/page.html"), packaged + "/sub/page.html");
    // Without a cache folder only pages present in the package resolve; a missing one gives
    // nullopt.
    EXPECT_EQ(delegate.resourcePath("missing.html"), std::nullopt);

    std::filesystem::create_directories(home.cacheWww());  // the folder alone decides, not its index.html
    for (const char* page : {"index.html", "error.html", "sub/page.html", "missing.html"}) {
        // Once the folder exists, every name, even one that exists nowhere, resolves to the
        // cache's index.html.
        EXPECT_EQ(delegate.resourcePath(page), home.cacheWww() + "/index.html") << page;
    }
}

// One row of the start-page table; the test expands the "cache" and "package:" forms of expected
// into file addresses.
struct StartPageCase {
    const char* name;
    bool cachePresent;
    const char* startPage;
    const char* expected;  // "cache", "package:<page>" or a full address
};

// Makes gtest print only the case name when showing a failing parameter.
void PrintTo(const StartPageCase& c, std::ostream* out) { *out << c.name; }

class StartPageTableTest : public StartPageTest, public testing::WithParamInterface<StartPageCase> {};

TEST_P(StartPageTableTest, LoadsTheResolvedAddressAndChecksItAtWebViewCreation) {
    const auto& c = GetParam();
    if (c.cachePresent) seedCache();
    package.writeConfig(probeConfig({{"startPage", c.startPage}}));
    std::vector<std::string> checked;
    // Overrides the fixture's factory for this test so the engine's can-load rule records each
    // address asked about and allows it. The fixture's destructor clears this factory again.
    ShellViewController::setEngineFactory([&](ui::Rect) {
        engine = std::make_shared<ScriptedWebViewEngine>();
        engine->setCanLoadRule([&](const platform::UrlRequest& request) {
            checked.push_back(request.url->absoluteString());
            return true;
        });
        return engine;
    });

    show(MainViewController::init());

    std::string expected = c.expected;
    // For example, "cache?from=app#top" drops the 5 letters of "cache" and appends "?from=app#top"
    // to the cached index address.
    if (expected.starts_with("cache")) expected = cachedIndex() + expected.substr(5);
    // substr(8) skips "package:", leaving a page name such as "index.html".
    if (expected.starts_with("package:")) expected = packagedPage(expected.substr(8));
    EXPECT_EQ(loadedAddresses(), std::vector<std::string>{expected});
    // The one loaded address must also be the one and only address passed to the can-load rule.
    EXPECT_EQ(checked, std::vector<std::string>{expected});
}

// A cache folder sends even sub/page.html to the cached index, while query and fragment are
// carried over. Full addresses load unchanged whether or not a cache exists.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartPageTableTest,
    testing::Values(StartPageCase{"CachedIndex", true, "index.html", "cache"},
                    StartPageCase{"CachedIndexForAnyPage", true, "sub/page.html", "cache"},
                    StartPageCase{"QueryAndFragmentKept", true, "index.html?from=app#top", "cache?from=app#top"},
                    StartPageCase{"FragmentOnly", true, "index.html#top", "cache#top"},
                    StartPageCase{"QueryHoldingAnAddress", true, "index.html?next=http://shop.example/",
                                  "cache?next=http://shop.example/"},
                    StartPageCase{"PackagedIndexWithoutCache", false, "index.html", "package:index.html"},
                    StartPageCase{"FullAddressWithCache", true, "http://127.0.0.1:8090/shop?x=1#y",
                                  "http://127.0.0.1:8090/shop?x=1#y"},
                    StartPageCase{"FullAddressWithoutCache", false, "https://shop.example/", "https://shop.example/"}),
    fendaro::test::CaseName());

TEST_F(StartPageTest, MissingStartPageIsReportedAndShowsTheErrorPageWithTheMessage) {
    package.writeConfig(probeConfig({{"startPage", "missing.html?x=1"}}));

    show(MainViewController::init());

    ASSERT_EQ(loadedAddresses().size(), 1u);
    std::string address = loadedAddresses()[0];
    // The error page receives the failure as an error query parameter, percent-encoded, that names
    // the page and says it was not found.
    EXPECT_TRUE(address.starts_with(packagedPage("error.html") + "?error=")) << address;
    EXPECT_NE(address.find("missing.html"), std::string::npos) << address;
    EXPECT_NE(address.find("not%20found"), std::string::npos) << address;
    EXPECT_TRUE(log.contains("not found"));
}

TEST_F(StartPageTest, MissingStartPageWithoutErrorPageShowsTheBuiltInPage) {
    nlohmann::json config = probeConfig({{"startPage", "missing.html"}});
    // With no errorPage configured, the controller loads HTML directly instead of a request.
    config.erase("errorPage");
    package.writeConfig(config);

    show(MainViewController::init());

    EXPECT_TRUE(engine->loadedRequests().empty());
    ASSERT_EQ(engine->loadedHtml().size(), 1u);
    EXPECT_NE(engine->loadedHtml()[0].html.find("missing.html was not found"), std::string::npos);
}

TEST_F(StartPageTest, WebViewSitsBehindOtherSubviewsAndResizesWithTheView) {
    package.writeConfig(probeConfig());
    auto controller = MainViewController::init();
    auto root = controller->view();
    // A freshly created controller's view holds only the web view.
    ASSERT_EQ(root->subviews().size(), 1u);
    EXPECT_EQ(root->subviews()[0], controller->webView());
    EXPECT_EQ(root->backgroundColor(), ui::Color::white());
    EXPECT_EQ(controller->webView()->backgroundColor(), ui::Color::white());

    auto overlay = std::make_shared<ui::View>(root->bounds());
    root->addSubview(overlay);
    // Resizing the root resizes the web view to match, while the overlay added later stays last in
    // the subview list.
    root->setFrame({0, 0, 667, 375});
    EXPECT_EQ(controller->webView()->frame(), (ui::Rect{0, 0, 667, 375}));
    EXPECT_EQ(root->subviews().back(), overlay);
}

}  // namespace
}  // namespace shell_test
