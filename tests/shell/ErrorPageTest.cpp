#include "platform/foundation/Url.h"
#include "shell/MainViewController.h"
#include "tests/shell/ShellFixture.h"

namespace shell_test {
namespace {

class ErrorPageTest : public ShellFixture {
protected:
    std::string errorPageFor(const std::string& message) const {
        return fileAddress(package.wwwPath() + "/error.html") + "?error=" + platform::percentEncodeQueryValue(message);
    }
};

TEST_F(ErrorPageTest, FailedPageShowsTheErrorPageAndAFailedErrorPageTheBuiltInPageOnce) {
    package.writeConfig(probeConfig());
    show(MainViewController::init());
    std::string start = loadedAddresses().at(0);

    engine->failLoad("host <unreachable> & gone");
    EXPECT_EQ(loadedAddresses(), (std::vector<std::string>{start, errorPageFor("host <unreachable> & gone")}));

    engine->failLoad("error page broken");
    ASSERT_EQ(engine->loadedHtml().size(), 1u);
    EXPECT_NE(engine->loadedHtml()[0].html.find("error page broken"), std::string::npos);

    engine->failLoad("still broken");
    EXPECT_EQ(engine->loadedRequests().size(), 2u);
    EXPECT_EQ(engine->loadedHtml().size(), 1u);
}

TEST_F(ErrorPageTest, AfterTheErrorPageHasLoadedAnotherFailureShowsItAgain) {
    package.writeConfig(probeConfig());
    show(MainViewController::init());
    engine->failLoad("first");
    engine->finishLoad();

    engine->failLoad("second");

    EXPECT_EQ(loadedAddresses().back(), errorPageFor("second"));
    EXPECT_TRUE(engine->loadedHtml().empty());
}

TEST_F(ErrorPageTest, ErrorPageThatIsTheFailingPageDoesNotLoop) {
    // With the cache folder present but empty, start page and error page are
    // both the missing cached index.html.
    std::filesystem::create_directories(home.cacheWww());
    package.writeConfig(probeConfig());
    show(MainViewController::init());

    for (int i = 0; i < 4; ++i) engine->failLoad("no such file");

    EXPECT_EQ(engine->loadedRequests().size(), 2u);
    EXPECT_EQ(engine->loadedHtml().size(), 1u);
}

TEST_F(ErrorPageTest, BuiltInPageEscapesTheMessage) {
    nlohmann::json config = probeConfig();
    config.erase("errorPage");
    package.writeConfig(config);
    show(MainViewController::init());

    engine->failLoad("<script>alert(1)</script>");

    ASSERT_EQ(engine->loadedHtml().size(), 1u);
    const std::string& html = engine->loadedHtml()[0].html;
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
}

TEST_F(ErrorPageTest, FullAddressErrorPageGetsTheErrorQueryInPlaceOfItsOwn) {
    package.writeConfig(probeConfig({{"errorPage", "http://127.0.0.1:8090/oops.html?lang=en"}}));
    show(MainViewController::init());

    engine->failLoad("timed out");

    EXPECT_EQ(loadedAddresses().back(), "http://127.0.0.1:8090/oops.html?error=timed%20out");
}

}  // namespace
}  // namespace shell_test
