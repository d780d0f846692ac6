#include "platform/foundation/NotificationCenter.h"
#include "platform/shell/ShellAppDelegate.h"
#include "shell/MainViewController.h"
#include "tests/shell/ShellFixture.h"

namespace shell_test {
namespace {

class ShellAppDelegateTest : public ShellFixture {
protected:
    void SetUp() override {
        package.writeConfig(probeConfig());
        ui::Application::shared().setScreenBounds({0, 0, 320, 480});
    }
};

TEST_F(ShellAppDelegateTest, LaunchPutsTheGivenControllerOnAKeyVisibleWindowOverTheScreen) {
    auto delegate = std::make_shared<ShellAppDelegate>();
    auto controller = MainViewController::init();
    delegate->setViewController(controller);

    EXPECT_TRUE(delegate->applicationDidFinishLaunchingWithOptions(ui::Application::shared(), nullptr));

    auto launched = delegate->window();
    ASSERT_NE(launched, nullptr);
    EXPECT_EQ(launched->frame(), (ui::Rect{0, 0, 320, 480}));
    EXPECT_EQ(launched->rootViewController(), controller);
    EXPECT_TRUE(launched->isKeyWindow());
    EXPECT_FALSE(launched->isHidden());
    EXPECT_EQ(controller->view()->superview(), launched);
    EXPECT_EQ(controller->view()->frame(), launched->bounds());
    EXPECT_EQ(engine->loadedRequests().size(), 1u);
}

TEST_F(ShellAppDelegateTest, LaunchWithoutAControllerMakesAStockOne) {
    auto delegate = std::make_shared<ShellAppDelegate>();
    EXPECT_TRUE(delegate->applicationDidFinishLaunchingWithOptions(ui::Application::shared(), nullptr));
    ASSERT_NE(delegate->viewController(), nullptr);
    EXPECT_EQ(delegate->window()->rootViewController(), delegate->viewController());
    EXPECT_NE(delegate->viewController()->webView(), nullptr);
}

TEST_F(ShellAppDelegateTest, OpenedUrlsAreAnnouncedToPluginsAndAnsweredFalse) {
    auto delegate = std::make_shared<ShellAppDelegate>();
    std::vector<nlohmann::json> heard;
    auto token = platform::NotificationCenter::defaultCenter().addObserverForName(
        kPluginHandleOpenUrlNotification, [&](const platform::Notification& note) { heard.push_back(note.userInfo); });
    auto url = *platform::Url::fromString("fendaro://open?x=1");
    auto& app = ui::Application::shared();

    EXPECT_FALSE(delegate->applicationHandleOpenURL(app, url));
    EXPECT_FALSE(delegate->applicationOpenURLSourceApplicationAnnotation(app, url, "com.example", {{"a", 1}}));
    EXPECT_FALSE(delegate->applicationOpenURLOptions(app, url, {{"o", true}}));
    platform::NotificationCenter::defaultCenter().removeObserver(token.get());

    ASSERT_EQ(heard.size(), 3u);
    for (const auto& info : heard) EXPECT_EQ(info["url"], "fendaro://open?x=1");
    EXPECT_EQ(heard[1]["sourceApplication"], "com.example");
    EXPECT_EQ(heard[2]["options"]["o"], true);
}

}  // namespace
}  // namespace shell_test
