// The keyboard plug-in's scroll lock in the desktop host holds the real page:
// wheel turns through the X server, a touch drag and the page's own scrolling
// leave it at its origin while the lock is on, and move it once it is off.
#include "Plugins/keyboard/TarvoKeyboard.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/MainQueuePump.h"
#include "platform/shell/WebView.h"
#include "tests/desktop/DesktopWindowFixture.h"
#include "tests/desktop/TouchPlayback.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

// Last: X11's headers define names such as None and Status.
#include <gdk/gdkx.h>

using platform::mainqueue::pumpUntil;

namespace {

// A page far taller than the window that counts the wheel turns and touches it
// has been given.
constexpr const char* kTallPage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>"
    "<body style=\"margin:0\"><div style=\"height:6000px;background:linear-gradient(#fff,#08f)\"></div><script>"
    "window.wheels = 0; window.touchesEnded = 0;"
    "addEventListener('wheel', function () { wheels++; }, {passive: true});"
    "addEventListener('touchend', function () { touchesEnded++; }, {passive: true});"
    "</script></body></html>";

class ScrollLockTest : public fendaro::test::DesktopWindowFixture {
protected:
    void SetUp() override {
        DesktopWindowFixture::SetUp();
        keyboard_->attach(nullptr, webView_, {});
        keyboard_->onPluginStart();
        loadTallPage();
    }

    void loadTallPage() {
        fendaro::test::writeFile(pages_ / "tall.html", kTallPage);
        platform::UrlRequest request;
        request.url = platform::Url::fileUrl(pages_ / "tall.html");
        engine_->loadRequest(request);
        ASSERT_TRUE(pumpUntil([&] { return evaluate("document.readyState === 'complete' && 'wheels' in window"); }));
        ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(window_->gtkWindow())); }));
    }

    nlohmann::json evaluate(const std::string& script) {
        bool done = false;
        nlohmann::json value;
        engine_->evaluateScript(script, [&](std::optional<std::string> result) {
            value = result ? nlohmann::json::parse(*result, nullptr, false) : nlohmann::json();
            done = true;
        });
        EXPECT_TRUE(pumpUntil([&] { return done; })) << script;
        return value;
    }

    double scrollY() { return evaluate("window.scrollY").get<double>(); }

    // Two frames drawn: scrolling that the page's input asked for, and the
    // lock's answer to it, have happened by then.
    void waitForFrames() {
        evaluate("window.framesDrawn = false;"
                 "requestAnimationFrame(function () { requestAnimationFrame(function () { framesDrawn = true; }); });");
        ASSERT_TRUE(pumpUntil([&] { return evaluate("window.framesDrawn") == true; }));
    }

    // The page's scrolling follows from its next frame on.
    void setLock(bool locked) {
        PluginCommand command;
        command.service = "Keyboard";
        command.action = "disableScroll";
        command.arguments = nlohmann::json::array({locked});
        keyboard_->disableScroll(command);
        waitForFrames();
    }

    // Real wheel clicks through the X server over the middle of the page.
    void turnWheelDown(int clicks) {
        int before = evaluate("window.wheels").get<int>();
        auto window = std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(window_->gtkWindow()))));
        std::string command = "xdotool mousemove --window " + window + " 180 300 click --repeat " +
                              std::to_string(clicks) + " --delay 30 5";
        int status = 0;
        GError* error = nullptr;
        ASSERT_TRUE(g_spawn_command_line_sync(command.c_str(), nullptr, nullptr, &status, &error))
            << (error ? error->message : "");
        ASSERT_EQ(status, 0) << command;
        ASSERT_TRUE(pumpUntil([&] { return evaluate("window.wheels").get<int>() >= before + clicks; }))
            << "wheel turns that reached the page: " << evaluate("window.wheels").get<int>() - before;
    }

    // A finger swiping up over the page, which scrolls it down.
    void dragUp() {
        int before = evaluate("window.touchesEnded").get<int>();
        fendaro::test::playDrag(window_->gtkWindow(), 180, 500, 180, 100, 12);
        ASSERT_TRUE(pumpUntil([&] { return evaluate("window.touchesEnded").get<int>() > before; }));
    }

    void scrollByScript() { evaluate("window.scrollTo(0, 400);"); }

    struct Mover {
        std::string name;
        std::function<void(ScrollLockTest&)> move;
    };
    static std::vector<Mover> movers() {
        return {{"wheel turns", [](ScrollLockTest& test) { test.turnWheelDown(5); }},
                {"a touch drag", [](ScrollLockTest& test) { test.dragUp(); }},
                {"window.scrollTo(0, 400)", [](ScrollLockTest& test) { test.scrollByScript(); }}};
    }

    std::shared_ptr<TarvoKeyboard> keyboard_ = std::make_shared<TarvoKeyboard>();
    fendaro::test::TempDir pages_{"fendaro-scroll-pages"};
};

TEST_F(ScrollLockTest, TheLockHoldsThePageAtItsOriginAndReleasingItLetsThePageMove) {
    for (const auto& mover : movers()) {
        SCOPED_TRACE(mover.name);
        setLock(true);
        mover.move(*this);
        waitForFrames();
        EXPECT_EQ(scrollY(), 0);

        setLock(false);
        mover.move(*this);
        EXPECT_TRUE(pumpUntil([&] { return scrollY() > 0; })) << "the page did not move once released";
        evaluate("window.scrollTo(0, 0);");
        ASSERT_TRUE(pumpUntil([&] { return scrollY() == 0; }));
    }
}

// The lock belongs to the web view: a page loaded while it is on is held too,
// and the page's own styles cannot give the user back the scrolling.
TEST_F(ScrollLockTest, APageLoadedWhileLockedIsHeldEvenAgainstItsOwnStyles) {
    setLock(true);
    loadTallPage();
    evaluate("document.documentElement.style.setProperty('overflow', 'scroll', 'important');");
    for (const auto& mover : movers()) {
        SCOPED_TRACE(mover.name);
        mover.move(*this);
        waitForFrames();
        EXPECT_EQ(scrollY(), 0);
    }
}

// A page whose scripts try to reach the lock's own state find nothing to
// change: it lives in a script world of its own.
TEST_F(ScrollLockTest, ThePageCannotSwitchTheLockOff) {
    setLock(true);
    EXPECT_EQ(evaluate("typeof window.fendaroScrollPin"), "undefined");
    evaluate("window.fendaroScrollPin = {locked: false};");
    scrollByScript();
    waitForFrames();
    EXPECT_EQ(scrollY(), 0);
}

}  // namespace
