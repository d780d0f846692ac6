// The main screen's hidden gestures in the running application: the touch
// host plays touch-screen gestures into the window (a virtual display has no
// touch device); the closing tap, the typing and Return are real input.
#include "tests/e2e-roads/RoadsFixture.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

using nlohmann::json;
namespace fs = std::filesystem;

namespace roads {
namespace {

struct Rgb {
    int red, green, blue;
};

struct PixelRule {
    const char* what;
    int x, y;
    Rgb expected;
};

// Each pixel within a few steps of what it should be, allowing for rounding.
bool matches(GdkPixbuf* image, const PixelRule& rule) {
    if (rule.x >= gdk_pixbuf_get_width(image) || rule.y >= gdk_pixbuf_get_height(image)) return false;
    const guchar* pixel = gdk_pixbuf_get_pixels(image) + rule.y * gdk_pixbuf_get_rowstride(image) +
                          rule.x * gdk_pixbuf_get_n_channels(image);
    auto near = [](int actual, int wanted) { return std::abs(actual - wanted) <= 3; };
    return near(pixel[0], rule.expected.red) && near(pixel[1], rule.expected.green) &&
           near(pixel[2], rule.expected.blue);
}

// Screenshots of the window until every rule holds (the next frame may still
// be on its way), the last one kept at `path`.
bool waitForPixels(const std::string& window, const std::string& path, const std::vector<PixelRule>& rules) {
    auto end = std::chrono::steady_clock::now() + kDeadline;
    while (std::chrono::steady_clock::now() < end) {
        run({"import", "-window", window, path});
        g_autoptr(GdkPixbuf) image = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
        if (image && std::all_of(rules.begin(), rules.end(), [&](const PixelRule& r) { return matches(image, r); }))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

class MainScreenTest : public RoadsTest {
protected:
    void playNextGesture(fendaro::test::ChildProcess& app, int number) {
        kill(app.pid(), SIGUSR2);
        ASSERT_TRUE(app.waitForLog("Played gesture " + std::to_string(number))) << app.log();
    }

    Reports waitForReports(const std::string& key, std::size_t count) {
        return reportsWith(reports_.waitUntil([&](const Reports& r) { return reportsWith(r, key).size() >= count; }),
                           key);
    }
};

TEST_F(MainScreenTest, AddressBarOpensClosesAndLoadsWhatIsTypedAndTheReloadGestureReloads) {
    std::string www = fs::path(package_) / "www";
    writePage(www, "index.html",
              "<h1 style=\"margin: 80px 16px 0\">Fendaro</h1><p style=\"margin: 16px\">The shop's start page.</p>"
              "<script>report({page: 'index'});"
              "['native.keyboardshow', 'native.keyboardhide'].forEach(function (name) {"
              "  window.addEventListener(name, function (event) {"
              "    report({keyboard: name, height: event.keyboardHeight === undefined ? null : event.keyboardHeight});"
              "  }); });</script>");
    writePage(www, "second.html", "<script>report({page: 'second'});</script>");
    auto app = start(TOUCH_HOST_PROGRAM, "app.log", {{"FENDARO_TEST_GESTURES", "3x3@187,400;4x2@187,400;3x3@187,400"}});
    ASSERT_EQ(waitForReports("page", 1).size(), 1u) << app->log();
    std::vector<std::string> windows = visibleWindowsOf(app->pid());
    ASSERT_EQ(windows.size(), 1u) << app->log();
    const std::string window = windows[0];

    // Three fingers, three taps: the bar opens over the page with the keyboard.
    playNextGesture(*app, 1);
    EXPECT_THAT(waitForReports("keyboard", 1),
                testing::ElementsAre(json{{"keyboard", "native.keyboardshow"}, {"height", 216}}));
    const std::string screenshot = fs::path(FENDARO_BUILD_DIR) / "fendaro-address-bar.png";
    const PixelRule page{"the white page", 187, 400, {255, 255, 255}};
    EXPECT_TRUE(waitForPixels(window, screenshot,
                              {{"the white bar", 187, 10, {255, 255, 255}},
                               {"the page under black at 0.7", 187, 400, {77, 77, 77}},
                               {"the light grey field", 13, 42, {170, 170, 170}}}))
        << screenshot;

    // One tap below the bar closes it and the keyboard.
    clickAt(window, 187, 400);
    EXPECT_EQ(waitForReports("keyboard", 2).back(), (json{{"keyboard", "native.keyboardhide"}, {"height", nullptr}}));
    EXPECT_TRUE(waitForPixels(window, work_ / "closed.png", {page}));

    // Four fingers, two taps: the page loads again.
    playNextGesture(*app, 2);
    EXPECT_EQ(waitForReports("page", 2).size(), 2u) << app->log();

    // The bar again, filled with the page's address: its last name is replaced
    // by typing, and Return loads the address.
    playNextGesture(*app, 3);
    ASSERT_EQ(waitForReports("keyboard", 3).size(), 3u) << app->log();
    std::vector<std::string> keys{"End"};
    keys.insert(keys.end(), std::string("index.html").size(), "BackSpace");
    pressKeys(window, keys);
    typeText(window, "second.html");
    pressKeys(window, {"Return"});
    Reports pages = waitForReports("page", 3);
    EXPECT_EQ(pages.back(), (json{{"page", "second"}})) << app->log();
    EXPECT_TRUE(waitForPixels(window, work_ / "loaded.png", {page}));
    EXPECT_EQ(app->terminate(), 0);
}

}  // namespace
}  // namespace roads
