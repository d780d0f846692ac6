#include "Plugins/keyboard/TarvoKeyboard.h"
#include "platform/shell/PluginRegistry.h"
#include "platform/shell/WebView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "shell/MainViewController.h"
#include "tests/screens/ScreenFixture.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

// The configuration entries that each MainScreen writes into its package, besides the start page.
const json kConfiguration = {{"allowNavigation", json::array({"*"})}};
// A point on the page, below the 64-point bar, inside the 375 by 667 screen.
constexpr ui::Point kOnThePage{187, 400};

struct MainScreen : screen_test::Screen<MainViewController> {
    // By default each screen gets a plain scripted engine; tests pass other makers to vary the
    // engine or to build no engine at all.
    explicit MainScreen(const json& configuration = kConfiguration,
                        EngineMaker makeEngine = [] { return std::make_shared<ScriptedWebViewEngine>(); })
        : Screen(configuration, [] { return MainViewController::init(); }, std::move(makeEngine)) {}

    // A three-finger triple tap, the gesture that opens the bar.
    void openAddressBar(ui::Point where = kOnThePage) { tap(3, 3, where); }
    // The overlay is the controller view's topmost subview once built.
    std::shared_ptr<ui::View> overlay() const {
        // While there is one subview or none, there is no overlay and nullptr is returned.
        auto subviews = controller->view()->subviews();
        return subviews.size() > 1 ? subviews.back() : nullptr;
    }
    // bar() and field() follow overlay() without checking for null, so they can only be called
    // once the bar has been opened; at() throws if the subview is missing.
    std::shared_ptr<ui::View> bar() const { return overlay()->subviews().at(0); }
    std::shared_ptr<ui::TextField> field() const {
        return std::dynamic_pointer_cast<ui::TextField>(bar()->subviews().at(0));
    }
    // Open means built and not hidden; closing hides the overlay and keeps it for reuse.
    bool barIsOpen() const { return overlay() && !overlay()->isHidden(); }
};

// Null for a recognizer of any other kind, which the tests then assert against.
std::shared_ptr<ui::TapGestureRecognizer> tapRecognizer(const std::shared_ptr<ui::GestureRecognizer>& r) {
    return std::dynamic_pointer_cast<ui::TapGestureRecognizer>(r);
}

TEST(MainScreen, TheScreenAndTheWebViewAreWhiteAndCarryTheTwoGestures) {
    MainScreen screen;
    EXPECT_EQ(screen.controller->view()->backgroundColor(), ui::Color::white());
    auto web = screen.controller->webView();
    ASSERT_TRUE(web);
    EXPECT_EQ(web->backgroundColor(), ui::Color::white());
    EXPECT_TRUE(web->isMultipleTouchEnabled());
    // The web view carries exactly these two recognizers, in this order.
    ASSERT_EQ(web->gestureRecognizers().size(), 2u);
    struct Expected {
        unsigned long touches;
        long taps;
    };
    // Index 0 is the reload gesture (four fingers, two taps), index 1 the bar gesture (three
    // fingers, three taps).
    const Expected expected[] = {{4, 2}, {3, 3}};
    for (std::size_t i = 0; i < 2; ++i) {
        auto recognizer = tapRecognizer(web->gestureRecognizers()[i]);
        ASSERT_TRUE(recognizer);
        EXPECT_EQ(recognizer->numberOfTouchesRequired(), expected[i].touches);
        EXPECT_EQ(recognizer->numberOfTapsRequired(), expected[i].taps);
        // Neither recognizer cancels touches, so the page still receives the touches of both
        // gestures.
        EXPECT_FALSE(recognizer->cancelsTouchesInView());
        EXPECT_EQ(recognizer->delegate(), screen.controller);
    }
}

TEST(MainScreen, GesturesOnTheWebView) {
    struct Case {
        const char* name;
        bool barOpenBefore;
        unsigned fingers, taps;
        ui::Point where;
        int reloads;
        bool barOpenAfter;
    };
    // A four-finger triple tap reloads once: the first two taps complete the double tap, and the
    // third only starts a new sequence. While the bar is open, the overlay lies over the web view,
    // so neither gesture reloads or closes it; the close gesture needs a single finger.
    const std::vector<Case> cases = {
        {"four-finger double tap", false, 4, 2, kOnThePage, 1, false},
        {"four-finger double tap at the top", false, 4, 2, {5, 5}, 1, false},
        {"four-finger single tap", false, 4, 1, kOnThePage, 0, false},
        {"four-finger triple tap", false, 4, 3, kOnThePage, 1, false},
        {"three-finger double tap", false, 3, 2, kOnThePage, 0, false},
        {"five-finger double tap", false, 5, 2, kOnThePage, 0, false},
        {"one-finger double tap", false, 1, 2, kOnThePage, 0, false},
        {"three-finger triple tap", false, 3, 3, kOnThePage, 0, true},
        {"two-finger triple tap", false, 2, 3, kOnThePage, 0, false},
        {"four-finger double tap on the open bar", true, 4, 2, kOnThePage, 0, true},
        {"three-finger triple tap on the open bar", true, 3, 3, kOnThePage, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh screen per case, so reload counts and bar state do not carry over.
        MainScreen screen;
        if (c.barOpenBefore) screen.openAddressBar();
        screen.tap(c.fingers, c.taps, c.where);
        EXPECT_EQ(screen.engine->reloadCount(), c.reloads);
        EXPECT_EQ(screen.barIsOpen(), c.barOpenAfter);
    }
}

TEST(MainScreen, TapsTooFarApartAreNoGesture) {
    MainScreen screen;
    // Drives the dispatcher directly to set the times; Screen::tap would place each gesture 5
    // seconds after the last one. These two taps are one second apart, too far for a double tap,
    // while the pair at 110 counts once.
    screen.touches->tap(4, 1, kOnThePage, 100.0);
    screen.touches->tap(4, 1, kOnThePage, 101.0);
    EXPECT_EQ(screen.engine->reloadCount(), 0);
    screen.touches->tap(4, 2, kOnThePage, 110.0);
    EXPECT_EQ(screen.engine->reloadCount(), 1);
}

struct StubbornWebView : WebView {
    using WebView::WebView;
    // Answers no to every selector query; with this web view the reload gesture leaves the reload
    // count at zero.
    bool respondsToSelector(std::string_view) const override { return false; }
};

// Carries the gestures that the main screen attached to its own web view.
struct ControllerWithStubbornWebView : MainViewController {
    // Builds the normal web view, then a stubborn one over the same engine carrying its
    // recognizers, so the gestures still reach the controller.
    std::shared_ptr<WebView> newWebViewWithFrame(ui::Rect frame) override {
        auto made = MainViewController::newWebViewWithFrame(frame);
        auto stubborn = std::make_shared<StubbornWebView>(frame, made->engine());
        for (const auto& recognizer : made->gestureRecognizers()) stubborn->addGestureRecognizer(recognizer);
        return stubborn;
    }
};

TEST(MainScreen, TheReloadGestureDoesNothingWithoutAWebViewThatReloads) {
    screen_test::Screen<MainViewController> stubborn(kConfiguration,
                                                     [] { return std::make_shared<ControllerWithStubbornWebView>(); });
    stubborn.tap(4, 2, kOnThePage);
    EXPECT_EQ(stubborn.engine->reloadCount(), 0);

    // An engine maker that answers nullptr leaves the controller without a web view; the tap that
    // follows must simply pass without a crash.
    MainScreen engineless(kConfiguration, [] { return nullptr; });
    EXPECT_FALSE(engineless.controller->webView());
    engineless.tap(4, 2, kOnThePage);
}

TEST(MainScreen, TheFirstOpeningBuildsTheBarFromTheBoundsOfThatMoment) {
    MainScreen screen;
    auto pageUrl = screen.engine->url();
    ASSERT_TRUE(pageUrl);
    screen.openAddressBar();

    auto overlay = screen.overlay();
    ASSERT_TRUE(overlay);
    // The overlay covers the whole 375 by 667 window.
    EXPECT_EQ(overlay->frame(), (ui::Rect{0, 0, 375, 667}));
    EXPECT_EQ(overlay->backgroundColor(), ui::Color::black().withAlpha(0.7));
    EXPECT_TRUE(overlay->isMultipleTouchEnabled());
    ASSERT_EQ(overlay->gestureRecognizers().size(), 1u);
    auto close = tapRecognizer(overlay->gestureRecognizers()[0]);
    EXPECT_EQ(close->numberOfTouchesRequired(), 1u);
    // Closing takes one finger and one tap.
    EXPECT_EQ(close->numberOfTapsRequired(), 1);
    EXPECT_FALSE(close->cancelsTouchesInView());
    EXPECT_EQ(close->delegate(), screen.controller);

    // The bar is 64 points high across the full width.
    EXPECT_EQ(screen.bar()->frame(), (ui::Rect{0, 0, 375, 64}));
    EXPECT_EQ(screen.bar()->backgroundColor(), ui::Color::white());
    auto field = screen.field();
    ASSERT_TRUE(field);
    // The field is inset 10 on each side (375 - 20 = 355) and runs from 25 to 59, inside the bar.
    EXPECT_EQ(field->frame(), (ui::Rect{10, 25, 355, 34}));
    EXPECT_EQ(field->backgroundColor(), ui::Color::lightGray());
    EXPECT_EQ(field->borderStyle(), ui::TextBorderStyle::RoundedRect);
    EXPECT_EQ(field->keyboardType(), ui::KeyboardType::URL);
    EXPECT_EQ(field->returnKeyType(), ui::ReturnKeyType::Go);
    EXPECT_EQ(field->delegate(), screen.controller);

    // The field opens with the page's current address, fully selected, focused, with the keyboard
    // shown.
    EXPECT_EQ(field->text(), pageUrl->absoluteString());
    EXPECT_EQ(field->selectedText(), field->text());
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(ui::Keyboard::shared().isVisible());
}

TEST(MainScreen, LaterOpeningsReuseTheOverlayWithItsFirstGeometryAndRefillTheField) {
    MainScreen screen;
    screen.openAddressBar();
    auto overlay = screen.overlay();
    auto subviewCount = screen.controller->view()->subviews().size();
    screen.field()->insertText("typed but never sent");
    // A tap below the bar closes it without loading the typed text.
    screen.tap(1, 1, {200, 500});
    ASSERT_FALSE(screen.barIsOpen());

    // Turns the window to 667 by 375 before the second opening.
    screen.window->setFrame({0, 0, 667, 375});  // turned on its side
    platform::UrlRequest cart;
    cart.url = platform::Url::fromString("https://shop.example/cart?id=3");
    screen.engine->loadRequest(cart);
    screen.openAddressBar({600, 300});

    // The same overlay is shown again, and no subview is added.
    EXPECT_EQ(screen.overlay(), overlay);
    EXPECT_EQ(screen.controller->view()->subviews().size(), subviewCount);
    // The geometry stays that of the first opening, 375 by 667, rather than following the turned
    // window.
    EXPECT_EQ(overlay->frame(), (ui::Rect{0, 0, 375, 667}));
    EXPECT_EQ(screen.bar()->frame(), (ui::Rect{0, 0, 375, 64}));
    EXPECT_EQ(screen.field()->frame(), (ui::Rect{10, 25, 355, 34}));
    EXPECT_EQ(overlay->gestureRecognizers().size(), 1u);
    // The typed text is dropped, and the field is refilled with the address now loaded, selected
    // again.
    EXPECT_EQ(screen.field()->text(), "https://shop.example/cart?id=3");
    EXPECT_EQ(screen.field()->selectedText(), "https://shop.example/cart?id=3");
    EXPECT_TRUE(screen.field()->isFirstResponder());
}

struct PagelessEngine : ScriptedWebViewEngine {
    // Reports no current address.
    std::optional<platform::Url> url() const override { return std::nullopt; }
};

TEST(MainScreen, WithNoCurrentAddressTheFieldOpensEmpty) {
    MainScreen screen(kConfiguration, [] { return std::make_shared<PagelessEngine>(); });
    screen.openAddressBar();
    EXPECT_EQ(screen.field()->text(), "");
    EXPECT_TRUE(screen.field()->isFirstResponder());
}

TEST(MainScreen, ATapBelowTheBarClosesIt) {
    struct Case {
        ui::Point where;
        bool closes;
    };
    // A tap at y 64.0 keeps the bar open while 64.5 closes it; a tap at x 370, right of the field,
    // which ends at 365, is still on the bar.
    const std::vector<Case> cases = {
        {{200, 64.0}, false}, {{200, 64.5}, true}, {{30, 40}, false},  // on the field
        {{370, 10}, false},  {{2, 666}, true},     {{370, 65}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.where.x << "," << c.where.y);
        MainScreen screen;
        screen.openAddressBar();
        screen.tap(1, 1, c.where);
        // Closing also ends the field's focus and hides the keyboard.
        EXPECT_EQ(screen.barIsOpen(), !c.closes);
        EXPECT_EQ(screen.field()->isFirstResponder(), !c.closes);
        EXPECT_EQ(ui::Keyboard::shared().isVisible(), !c.closes);
    }
}

TEST(MainScreen, ReturnLoadsTheTypedAddress) {
    struct Case {
        const char* typed;
        std::optional<std::string> loaded;  // absent: no valid URL, so the engine refuses
    };
    const std::vector<Case> cases = {
        {"file:///srv/shop/index.html", "file:///srv/shop/index.html"},
        {"http://shop.example/a?b=1", "http://shop.example/a?b=1"},
        {"https://shop.example/", "https://shop.example/"},
        {"shop.example/cart", "http://shop.example/cart"},
        {"HTTPS://shop.example", "http://HTTPS://shop.example"},
        {"Http://shop.example", "http://Http://shop.example"},
        {"ftp://files.example/a", "http://ftp://files.example/a"},
        {"https:/shop.example", "http://https:/shop.example"},
        {"", "http://"},
        {" https://shop.example", std::nullopt},
        {"shop.example/a b", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        MainScreen screen;
        screen.openAddressBar();
        auto loadsBefore = screen.engine->loadedRequests().size();
        screen.field()->insertText(c.typed);
        // Return answers whether the address was loaded.
        bool answer = screen.field()->pressReturn();

        EXPECT_EQ(answer, c.loaded.has_value());
        // The field keeps exactly what was typed, without the added prefix.
        EXPECT_EQ(screen.field()->text(), c.typed);
        EXPECT_EQ(screen.barIsOpen(), !c.loaded);
        EXPECT_EQ(ui::Keyboard::shared().isVisible(), !c.loaded);
        if (c.loaded) {
            // A loaded address makes exactly one request, with the prefixed URL.
            ASSERT_EQ(screen.engine->loadedRequests().size(), loadsBefore + 1);
            EXPECT_EQ(screen.engine->loadedRequests().back().url->absoluteString(), *c.loaded);
        } else {
            EXPECT_EQ(screen.engine->loadedRequests().size(), loadsBefore);
        }
    }
}

TEST(MainScreen, AnEngineThatRefusesKeepsTheBarOpenAndEachReturnAsksAgain) {
    MainScreen screen;
    std::vector<std::optional<std::string>> offered;
    // The rule records every request the engine is asked about, with nullopt for a request without
    // a URL, and refuses each one.
    screen.engine->setCanLoadRule([&](const platform::UrlRequest& request) {
        offered.push_back(request.url ? std::optional(request.url->absoluteString()) : std::nullopt);
        return false;
    });
    screen.openAddressBar();
    auto loadsBefore = screen.engine->loadedRequests().size();
    screen.field()->insertText("shop.example/closed");

    EXPECT_FALSE(screen.field()->pressReturn());
    EXPECT_FALSE(screen.field()->pressReturn());
    // Each Return offers the same prefixed address again.
    EXPECT_EQ(offered, (std::vector<std::optional<std::string>>{"http://shop.example/closed",
                                                                "http://shop.example/closed"}));
    // After a refusal the bar stays open and focused, the keyboard stays up, and the typed text is
    // kept.
    EXPECT_TRUE(screen.barIsOpen());
    EXPECT_TRUE(screen.field()->isFirstResponder());
    EXPECT_TRUE(ui::Keyboard::shared().isVisible());
    EXPECT_EQ(screen.field()->text(), "shop.example/closed");
    EXPECT_EQ(screen.engine->loadedRequests().size(), loadsBefore);
}

TEST(MainScreen, TheControllerLetsEveryRecogniserWorkAlongsideOthers) {
    MainScreen screen;
    auto& controller = *screen.controller;
    ui::TapGestureRecognizer a, b;
    // The controller answers yes even for two recognizers attached to no view.
    EXPECT_TRUE(controller.gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(a, b));

    // A gesture of the web view's own, with no say in the matter.
    int pageDoubleTaps = 0;
    // A recognizer of the same four-finger double tap, targeting the controller and without a
    // delegate of its own.
    auto own = std::make_shared<ui::TapGestureRecognizer>(screen.controller,
                                                          [&](ui::GestureRecognizer&) { ++pageDoubleTaps; });
    own->setNumberOfTouchesRequired(4);
    own->setNumberOfTapsRequired(2);
    screen.controller->webView()->addGestureRecognizer(own);
    screen.tap(4, 2, kOnThePage);
    // Both gestures fire once, because the reload recognizer's delegate, the controller, lets it
    // recognise together with others.
    EXPECT_EQ(screen.engine->reloadCount(), 1);
    EXPECT_EQ(pageDoubleTaps, 1);
}

TEST(MainScreen, TheAddressFieldsKeyboardReachesThePage) {
    // Registers the keyboard class under the name the configuration uses; "onload" is set in its
    // plug-in entry.
    PluginRegistry::shared().registerClass("TarvoKeyboard", [] { return std::make_shared<TarvoKeyboard>(); });
    json configuration = kConfiguration;
    configuration["plugins"] = {{"Keyboard", {{"class", "TarvoKeyboard"}, {"onload", true}}}};
    MainScreen screen(configuration);
    // scriptCount first drains the main queue, so scripts from before the opening are left out.
    auto from = screen.scriptCount();
    screen.openAddressBar();
    screen.field()->insertText("shop.example");
    screen.field()->pressReturn();
    auto scripts = screen.scriptsSince(from);
    // Opening the bar and pressing Return give exactly four page scripts, in this order: show
    // twice, then hide twice.
    ASSERT_EQ(scripts.size(), 4u);
    EXPECT_NE(scripts[0].find("native.keyboardshow"), std::string::npos);
    EXPECT_NE(scripts[1].find("native.showkeyboard"), std::string::npos);
    EXPECT_NE(scripts[2].find("native.keyboardhide"), std::string::npos);
    EXPECT_NE(scripts[3].find("native.hidekeyboard"), std::string::npos);
}

}  // namespace
