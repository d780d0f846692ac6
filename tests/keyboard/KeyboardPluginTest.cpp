/*
 * Checks the TarvoKeyboard plug-in on a ShellViewController screen whose settings load it at
 * start-up. Keyboard show and hide, whether from the shared ui::Keyboard, a first responder or a
 * posted notification, must produce fixed pairs of page scripts carrying the height. Page calls to
 * disableScroll lock or unlock the web view's scrolling and the engine's page. Each lock change
 * sets or clears the plug-in as scroll delegate. The tests also cover how truthValue reads flags,
 * the close and show actions, and that a destroyed plug-in receives no more notifications.
 */
#include "Plugins/keyboard/TarvoKeyboard.h"
#include "platform/shell/PluginRegistry.h"
#include "platform/shell/WebView.h"
#include "tests/screens/ScreenFixture.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

class KeyboardPlugin : public ::testing::Test {
protected:
    // "onload": true makes the screen create the plug-in at start, so plugin() finds it without a
    // first call.
    KeyboardPlugin()
        : screen({{"plugins", {{"Keyboard", {{"class", "TarvoKeyboard"}, {"onload", true}}}}}},
                 [] { return std::make_shared<ShellViewController>(); }) {}

    // Runs before any fixture is built, so the class name is registered before the screen asks for
    // it.
    static void SetUpTestSuite() {
        PluginRegistry::shared().registerClass("TarvoKeyboard", [] { return std::make_shared<TarvoKeyboard>(); });
    }

    // Returns null if the "Keyboard" instance is missing or of another class.
    std::shared_ptr<TarvoKeyboard> plugin() {
        return std::dynamic_pointer_cast<TarvoKeyboard>(screen.controller->getCommandInstance("Keyboard"));
    }
    std::shared_ptr<ui::ScrollView> scrollView() { return screen.controller->webView()->scrollView(); }
    // The field has to be in the view hierarchy before it can become first responder.
    std::shared_ptr<ui::TextField> fieldOnScreen() {
        auto field = std::make_shared<ui::TextField>(ui::Rect{10, 25, 300, 34});
        screen.controller->view()->addSubview(field);
        return field;
    }
    // Callback ids are "Keyboard1", "Keyboard2" and so on, so they never repeat within a test.
    void call(const std::string& action, const json& arguments) {
        screen.engine->callPlugin("Keyboard" + std::to_string(++calls), "Keyboard", action, arguments);
    }

    screen_test::Screen<ShellViewController> screen;
    int calls = 0;
};

// The order matters: the first script sets isVisible and fires keyboardshow, and the second fires
// showkeyboard. Both carry the same height text.
std::vector<std::string> showScripts(const std::string& height) {
    return {"fendaro.keyboard.isVisible = true; fendaro.fireWindowEvent(\"native.keyboardshow\", { 'keyboardHeight': " +
                height + " });",
            "fendaro.fireWindowEvent(\"native.showkeyboard\", { 'keyboardHeight': " + height + " });"};
}

const std::vector<std::string> kHideScripts = {
    "fendaro.keyboard.isVisible = false; fendaro.fireWindowEvent(\"native.keyboardhide\");",
    "fendaro.fireWindowEvent(\"native.hidekeyboard\");"};

TEST_F(KeyboardPlugin, ShowAndHideGiveTwoScriptsEachInOrderWithTheHeight) {
    struct Case {
        double height;
        std::string text;
    };
    // Heights appear in the scripts as whole numbers without a decimal point, small values without
    // an exponent, and long fractions written out as listed.
    for (const Case& c : {Case{216, "216"}, Case{291.5, "291.5"}, Case{1e-3, "0.001"}, Case{262.3333333333333, "262.3333333333333"}}) {
        SCOPED_TRACE(c.text);
        ui::Keyboard::shared().setHeight(c.height);
        auto field = fieldOnScreen();
        auto from = screen.scriptCount();
        ASSERT_TRUE(field->becomeFirstResponder());
        EXPECT_EQ(screen.scriptsSince(from), showScripts(c.text));

        from = screen.scriptCount();
        field->resignFirstResponder();
        EXPECT_EQ(screen.scriptsSince(from), kHideScripts);
    }
}

// Moving to a second field while the keyboard is shown gives only the two show scripts, with the
// new height, and no hide in between.
TEST_F(KeyboardPlugin, ASecondWillShowWhileShownFiresBothEventsAgainWithTheNewHeight) {
    auto first = fieldOnScreen();
    auto second = fieldOnScreen();
    first->becomeFirstResponder();
    auto from = screen.scriptCount();
    ui::Keyboard::shared().setHeight(291.5);
    second->becomeFirstResponder();
    EXPECT_EQ(screen.scriptsSince(from), showScripts("291.5"));
}

// The height comes from the end frame's height (267), not from its y position (400).
TEST_F(KeyboardPlugin, TheHeightComesFromTheKeyboardsEndFrame) {
    auto from = screen.scriptCount();
    platform::NotificationCenter::defaultCenter().post(
        ui::kKeyboardWillShowNotification, nullptr,
        {{ui::kKeyboardFrameEndUserInfoKey, ui::rectToJson({0, 400, 375, 267})}});
    EXPECT_EQ(screen.scriptsSince(from), showScripts("267"));
}

// For strings, leading whitespace, one sign and any zeros are skipped. The result is true when the
// next character is a digit 1–9 or T, t, Y or y ("0y" is true, "-000" and "x1" are false). Numbers
// are true when non-zero. Null, arrays and objects give no value.
TEST_F(KeyboardPlugin, TruthValueOfTheLockFlag) {
    struct Case {
        json flag;
        std::optional<bool> expected;
    };
    const std::vector<Case> cases = {
        {true, true},      {false, false},   {1, true},        {0, false},       {-3, true},
        {0.5, true},       {"true", true},   {"yes", true},    {"1", true},      {"  +01", true},
        {"\t-9", true},    {"T", true},      {"y", true},      {"false", false}, {"no", false},
        {"0", false},      {"", false},      {"  ", false},    {"-000", false},  {"+", false},
        {"x1", false},     {"0y", true},     {nullptr, std::nullopt}, {json::array({1}), std::nullopt},
        {json::object({{"on", true}}), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag.dump());
        EXPECT_EQ(TarvoKeyboard::truthValue(c.flag), c.expected);
    }
}

// A call with no argument list, or whose first argument gives no truth value (missing, null, a
// list or an object), keeps the current state. Locked means scrolling is off on the scroll view
// and the engine, and the plug-in is the delegate. Unlocked means scrolling is on and there is no
// delegate.
TEST_F(KeyboardPlugin, DisableScrollArguments) {
    enum class Start { Unlocked, Locked };
    struct Case {
        const char* name;
        Start start;
        std::optional<json> arguments;  // absent: the call carries no argument list
        bool lockedAfter;
    };
    const std::vector<Case> cases = {
        {"no argument list", Start::Unlocked, std::nullopt, false},
        {"no argument list while locked", Start::Locked, std::nullopt, true},
        {"empty list", Start::Locked, json::array(), true},
        {"null", Start::Locked, json::array({nullptr}), true},
        {"true", Start::Unlocked, json::array({true}), true},
        {"true while locked", Start::Locked, json::array({true}), true},
        {"false", Start::Locked, json::array({false}), false},
        {"yes", Start::Unlocked, json::array({"yes"}), true},
        {"no", Start::Locked, json::array({"no"}), false},
        {"0", Start::Locked, json::array({0}), false},
        {"  +01", Start::Unlocked, json::array({"  +01"}), true},
        {"a list", Start::Locked, json::array({json::array({false})}), true},
        {"an object", Start::Unlocked, json::array({json::object({{"lock", true}})}), false},
    };
    auto keyboard = plugin();
    ASSERT_TRUE(keyboard);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        keyboard->setDisableScroll(c.start == Start::Locked);
        if (c.arguments) {
            call("disableScroll", *c.arguments);
        } else {
            // A raw bridge message of three elements, with no argument array at all.
            screen.engine->deliverBridgeMessage(json::array({"Keyboard0", "Keyboard", "disableScroll"}).dump());
        }
        EXPECT_EQ(keyboard->disableScroll(), c.lockedAfter);
        EXPECT_EQ(scrollView()->isScrollEnabled(), !c.lockedAfter);
        EXPECT_EQ(screen.engine->isScrollEnabled(), !c.lockedAfter) << "the lock holds the engine's page too";
        EXPECT_EQ(scrollView()->delegate(), c.lockedAfter ? keyboard : nullptr);
    }
    // disableScroll answers no page callback in any of the cases.
    EXPECT_FALSE(screen.anyPageCallbackAnswered());
}

// Only a change of state touches the scroll view: what someone else made its
// delegate stays while the flag repeats the current state.
TEST_F(KeyboardPlugin, ARepeatedFlagLeavesTheScrollViewAlone) {
    auto other = std::make_shared<ui::ScrollViewDelegate>();
    for (bool locked : {false, true}) {
        SCOPED_TRACE(locked);
        plugin()->setDisableScroll(locked);
        scrollView()->setDelegate(other);
        call("disableScroll", json::array({locked}));
        EXPECT_EQ(scrollView()->delegate(), other);
        EXPECT_EQ(scrollView()->isScrollEnabled(), !locked);
    }
}

// While locked, every offset change snaps back to the origin, animated or not; after unlocking,
// offsets are kept.
TEST_F(KeyboardPlugin, TheLockPinsTheContentAtItsOriginUntilLifted) {
    call("disableScroll", json::array({true}));
    scrollView()->setContentOffset({0, 120});
    EXPECT_EQ(scrollView()->contentOffset(), (ui::Point{0, 0}));
    scrollView()->setContentOffset({35, 0}, true);
    EXPECT_EQ(scrollView()->contentOffset(), (ui::Point{0, 0}));

    call("disableScroll", json::array({false}));
    scrollView()->setContentOffset({0, 50});
    EXPECT_EQ(scrollView()->contentOffset(), (ui::Point{0, 50}));
}

// No keyboard is shown, so ending editing triggers no hide scripts.
TEST_F(KeyboardPlugin, CloseEndsEditingInTheWebViewAndFiresNothingWithoutAKeyboard) {
    auto from = screen.scriptCount();
    call("close", json::array());
    EXPECT_EQ(screen.engine->endEditingCount(), 1);
    EXPECT_TRUE(screen.scriptsSince(from).empty());
}

TEST_F(KeyboardPlugin, ShowOnlyLogs) {
    auto from = screen.scriptCount();
    call("show", json::array());
    EXPECT_EQ(screen.log.lines(),
              std::vector<std::string>{"Showing keyboard not supported in iOS due to platform limitations."});
    EXPECT_TRUE(screen.scriptsSince(from).empty());
}

// A plug-in that is gone must not be reached by later keyboard notifications.
TEST(KeyboardPluginLifetime, NotificationsAfterDestructionReachNothing) {
    struct RecordingDelegate : CommandDelegate {
        void evaluateScript(const std::string& script) override { scripts.push_back(script); }
        std::vector<std::string> scripts;
    };
    auto delegate = std::make_shared<RecordingDelegate>();
    auto keyboard = std::make_shared<TarvoKeyboard>();
    keyboard->attach(delegate, {}, {});
    keyboard->onPluginStart();
    // Resets the shared keyboard so that height and visibility from other tests cannot leak in; it
    // is reset again at the end.
    ui::Keyboard::shared() = ui::Keyboard();
    ui::Keyboard::shared().show();
    EXPECT_EQ(delegate->scripts.size(), 2u);

    // This drops the only owner, destroying the plug-in, so the hide and show that follow must add
    // no scripts.
    keyboard.reset();
    ui::Keyboard::shared().hide();
    ui::Keyboard::shared().show();
    EXPECT_EQ(delegate->scripts.size(), 2u);
    ui::Keyboard::shared() = ui::Keyboard();
}

}  // namespace
