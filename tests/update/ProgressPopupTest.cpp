/*
 * Checks the progress popup controller: where show places its panel, which two views it adds to
 * the current controller's view and how hide removes them, what the panel holds once loaded, and
 * how the current controller is chosen from windows, levels and the first subview. Each test
 * starts and ends with a fresh shared Application, so windows and screen bounds never carry over
 * from one test to the next.
 */
#include "Plugins/update/dravoDownloadViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

namespace {

class ProgressPopupTest : public testing::Test {
protected:
    // A reference to the shared instance: assigning a new Application to it, as SetUp, TearDown
    // and one test do, resets the windows and screen bounds that every caller sees.
    ui::Application& application = ui::Application::shared();
    std::shared_ptr<dravoDownloadViewController> popup = std::make_shared<dravoDownloadViewController>();
    std::vector<std::shared_ptr<ui::Window>> windows;  // the application holds its windows weakly

    void SetUp() override { application = ui::Application(); }
    void TearDown() override { application = ui::Application(); }

    std::shared_ptr<ui::Window> window(ui::WindowLevel level, std::shared_ptr<ui::ViewController> root) {
        // Each window takes the screen bounds current when it is made, so it must be made after
        // setScreenBounds.
        auto made = std::make_shared<ui::Window>(application.screenBounds());
        made->setWindowLevel(level);
        made->setRootViewController(std::move(root));
        windows.push_back(made);
        return made;
    }
};

TEST_F(ProgressPopupTest, ThePanelIsCentredOnTheScreen) {
    // The panel is 220 by 100 and centred: on 320 by 480, x = (320 - 220) / 2 = 50 and y = (480 -
    // 100) / 2 = 190; on 375 by 667 the same halves give 77.5 and 283.5.
    const std::vector<std::pair<ui::Rect, ui::Rect>> cases = {
        {{0, 0, 320, 480}, {50, 190, 220, 100}},
        {{0, 0, 375, 667}, {77.5, 283.5, 220, 100}},
        {{0, 0, 768, 1024}, {274, 462, 220, 100}},
    };
    auto root = std::make_shared<ui::ViewController>();
    for (const auto& [screen, panel] : cases) {
        application.setScreenBounds(screen);
        window(ui::kWindowLevelNormal, root)->makeKeyAndVisible();

        popup->show();

        EXPECT_EQ(popup->view()->frame(), panel);
        EXPECT_EQ(popup->view()->superview(), root->view());
        // Hiding before the next case keeps a single panel and lets the next show place it afresh.
        popup->hide();
    }
}

TEST_F(ProgressPopupTest, ShowDimsTheCurrentViewAndHideTakesBothAway) {
    auto root = std::make_shared<ui::ViewController>();
    window(ui::kWindowLevelNormal, root)->makeKeyAndVisible();
    std::size_t before = root->view()->subviews().size();

    popup->show();

    const auto& layers = root->view()->subviews();
    ASSERT_EQ(layers.size(), before + 2);
    // show appends two views after the existing ones: a dim view covering the root view in black
    // at 0.3 alpha, then the panel on top of it.
    auto dim = layers[before];
    EXPECT_EQ(dim->frame(), root->view()->frame());
    EXPECT_EQ(dim->backgroundColor(), ui::Color::black().withAlpha(0.3));
    EXPECT_EQ(layers[before + 1], popup->view());
    const ui::Layer& layer = popup->view()->layer();
    EXPECT_EQ(layer.borderWidth, 1.0);
    EXPECT_EQ(layer.borderColor, ui::Color::white());
    EXPECT_EQ(layer.cornerRadius, 15.0);
    EXPECT_FALSE(layer.masksToBounds);

    popup->hide();
    EXPECT_EQ(root->view()->subviews().size(), before);
    // A second hide finds nothing to remove and changes nothing.
    popup->hide();
    EXPECT_EQ(root->view()->subviews().size(), before);
}

TEST_F(ProgressPopupTest, ThePanelIsBuiltOnceWithTitleBarAndHiddenPercent) {
    // Before the view loads, the progress view is absent and a percent label set from outside is
    // kept; loading builds both anew.
    popup->setPgLabel(std::make_shared<ui::Label>());
    auto early = popup->pgLabel();
    EXPECT_EQ(popup->myPregress(), nullptr);

    auto panel = popup->view();

    EXPECT_NE(popup->pgLabel(), early) << "the load replaces what was set before";
    ASSERT_NE(popup->myPregress(), nullptr);
    EXPECT_EQ(panel->backgroundColor(), ui::Color::white());
    ASSERT_EQ(panel->subviews().size(), 3u);
    EXPECT_EQ(panel->subviews()[0], popup->myPregress());
    EXPECT_EQ(panel->subviews()[1], popup->pgLabel());
    auto title = std::dynamic_pointer_cast<ui::Label>(panel->subviews()[2]);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "正在更新");
    EXPECT_EQ(title->frame(), (ui::Rect{10, 20, 200, 20}));
    EXPECT_EQ(popup->myPregress()->frame(), (ui::Rect{10, 60, 200, 20}));
    EXPECT_EQ(popup->pgLabel()->frame(), (ui::Rect{10, 70, 200, 20}));
    popup->pgLabel()->setText("40%");
    // The percent label exists but its text stays hidden.
    EXPECT_FALSE(popup->pgLabel()->isTextVisible());

    auto root = std::make_shared<ui::ViewController>();
    window(ui::kWindowLevelNormal, root)->makeKeyAndVisible();
    popup->myPregress()->setProgress(0.4f);
    popup->show();
    popup->hide();
    popup->show();
    // Show and hide neither rebuild the panel nor reset its progress, and hide takes the dim view
    // away, so showing again leaves one dim view, not two.
    EXPECT_EQ(popup->view(), panel);
    EXPECT_EQ(popup->myPregress()->progress(), 0.4f);
    EXPECT_EQ(root->view()->subviews().size(), 2u) << "one dim view and the panel";
}

TEST_F(ProgressPopupTest, WithoutAKeyWindowNothingIsPlaced) {
    EXPECT_EQ(popup->getCurrentVC(), nullptr);
    popup->show();
    // With no key window there is no current controller, so show builds the panel but adds it
    // nowhere, and hide does not fail.
    EXPECT_EQ(popup->view()->superview(), nullptr);
    popup->hide();
}

TEST_F(ProgressPopupTest, TheCurrentControllerFollowsWindowLevelsAndTheResponderChain) {
    auto normalRoot = std::make_shared<ui::ViewController>();
    auto alertRoot = std::make_shared<ui::ViewController>();
    auto normal = window(ui::kWindowLevelNormal, normalRoot);
    auto alert = window(ui::kWindowLevelAlert, alertRoot);
    // The normal window is known to the application without being key; the alert-level window is
    // the key one.
    application.addWindow(normal);
    alert->makeKeyAndVisible();
    EXPECT_EQ(popup->getCurrentVC(), normalRoot) << "a key window above normal level is passed over";

    auto lone = window(ui::kWindowLevelAlert, alertRoot);
    // Resetting the application drops the earlier windows, so only the lone alert window is left.
    application = ui::Application();
    lone->makeKeyAndVisible();
    EXPECT_EQ(popup->getCurrentVC(), alertRoot) << "no normal window: the key window after all";

    auto presented = std::make_shared<ui::ViewController>();
    auto front = window(ui::kWindowLevelNormal, nullptr);
    // The presented controller's view becomes the window's first subview before the root
    // controller is set.
    front->addSubview(presented->view());
    front->setRootViewController(normalRoot);
    application = ui::Application();
    front->makeKeyAndVisible();
    EXPECT_EQ(popup->getCurrentVC(), presented) << "the first subview's controller";

    auto plain = window(ui::kWindowLevelNormal, nullptr);
    plain->addSubview(std::make_shared<ui::View>());
    plain->setRootViewController(normalRoot);
    application = ui::Application();
    plain->makeKeyAndVisible();
    EXPECT_EQ(popup->getCurrentVC(), normalRoot) << "a plain first subview: the root controller";
}

}  // namespace
