// The application's roads as a user meets them: the real program on a virtual
// display with its own D-Bus session and a fresh FENDARO_HOME, the stand-in
// update server on free ports of 127.0.0.1, pages that report what they saw,
// and real input (xdotool) for the clicks and keys.
#include "platform/foundation/Bundle.h"
#include "StandinServer.h"
#include "tests/e2e-roads/RoadsFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <regex>
#include <sstream>

using fendaro::test::readFile;
using fendaro::test::writeFile;
using nlohmann::json;
using testing::ElementsAre;
using testing::HasSubstr;
namespace fs = std::filesystem;

namespace roads {
namespace {

constexpr const char* kUpdateCheckKey = "0123456789abcdef0123456789abcdef";

// The texts of the toasts the application showed, in order.
std::vector<std::string> toastsIn(const std::string& log) {
    std::vector<std::string> toasts;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        // Only lines that begin with "Toast: " count, and substr(7) drops exactly those seven
        // characters, so "Toast: abc" gives "abc"; a line with the prefix further in is skipped.
        if (line.starts_with("Toast: ")) toasts.push_back(line.substr(7));
    }
    return toasts;
}

// Each test builds both contents in SetUp and then calls startServer before anything reads
// server_, since server_ stays null until then and the download pages embed server_->archiveUrl().
class UpdateRoadsTest : public RoadsTest {
protected:
    // The package's content is version 1.0.0 with a file that version 2.0.0
    // lists for deletion; the server offers 2.0.0.
    void SetUp() override {
        writeFile(fs::path(package_) / "www" / "version", "1.0.0");
        writeFile(fs::path(package_) / "www" / "old.txt", "left over");
        // The copy is made after version and old.txt are written, so the new content starts as the
        // old one, and only the files written below differ from it.
        fs::copy(fs::path(package_) / "www", newContent_, fs::copy_options::recursive);
        writeFile(fs::path(newContent_) / "version", "2.0.0");
        // deleteFiles names old.txt, one name per line; the download test expects old.txt gone
        // from the cache, while the update-check test expects it kept.
        writeFile(fs::path(newContent_) / "deleteFiles", "old.txt\n");
        writeFile(fs::path(newContent_) / "new.txt", "arrived");
        // The new start page reports page 'v2', which is how the tests see that the application
        // runs the installed content.
        writePage(newContent_, "index.html", "<script>report({page: 'v2'});</script>");
    }

    void startServer(bool broken) {
        standin::StandinOptions options;
        // Port 0 leaves the choice of ports to the server; the chosen addresses are read back from
        // it after start().
        options.shopPort = 0;
        options.updatePort = 0;
        options.contentDir = newContent_;
        options.version = "2.0.0";
        // True only in the test that expects the download to answer Error and the content to stay
        // at 1.0.0.
        options.broken = broken;
        options.updateCheckKey = kUpdateCheckKey;
        server_ = std::make_unique<standin::StandinServer>(options);
        server_->start();
        // The settings can only be written after start(), because the base URLs come from the
        // running server; they point the application at it.
        writeSettings(server_->shopBaseUrl(), server_->updateBaseUrl());
    }

    void writeStartPage(const std::string& script) {
        // The 'v1' report comes before the caller's script, so every run reports the old content
        // first, whatever the script then does.
        writePage(fs::path(package_) / "www", "index.html", "<script>report({page: 'v1'});" + script + "</script>");
    }

    std::unique_ptr<fendaro::test::ChildProcess> startApplication(const std::string& logName) {
        // Only this start passes the check key; tests of the plain RoadsTest call start directly,
        // without it.
        return start(FENDARO_PROGRAM, logName, {{"FENDARO_UPDATECHECKKEY", kUpdateCheckKey}});
    }

    // The paths lie under this run's cache folder, where the application installs the content it
    // downloads.
    std::string cached(const std::string& name) const { return (fs::path(cacheFolder()) / name).string(); }

    std::string newContent_ = work_ / "new-content";
    std::unique_ptr<standin::StandinServer> server_;
};

TEST_F(UpdateRoadsTest, DownloadedUpdateIsInstalledAndItsAlertRestartsTheApplicationIntoIt) {
    startServer(false);
    // json(...).dump() turns the address into a quoted JavaScript string inside the call's
    // argument array.
    writeStartPage("call('AutoUpgrade', 'downloadUpdates', [" + json(server_->archiveUrl()).dump() + "], 'download');");
    auto app = startApplication("first.log");

    // At the deadline waitUntil returns whatever has arrived, so a missing answer shows up in the
    // ASSERT below, with the log.
    Reports reports = reports_.waitUntil([](const Reports& r) { return !reportsWith(r, "download").empty(); });
    // On success "message" is null; ElementsAre also proves that the download call was answered
    // exactly once.
    ASSERT_THAT(reportsWith(reports, "download"), ElementsAre(json{{"download", "OK"}, {"message", nullptr}}))
        << app->log();
    std::vector<std::string> toasts = toastsIn(app->log());
    // At least three toasts are needed: the opening one, the one at 100% and the closing one. The
    // loop checks each toast between the first and the last against the percentage pattern; with
    // five toasts it checks indices 1 to 3, and index 3 is the 100% one.
    ASSERT_GE(toasts.size(), 3u) << app->log();
    EXPECT_EQ(toasts.front(), "开始更新");
    EXPECT_EQ(toasts[toasts.size() - 2], "正在更新100%");
    EXPECT_EQ(toasts.back(), "恭喜,更新成功");
    for (std::size_t i = 1; i + 1 < toasts.size(); ++i)
        EXPECT_TRUE(std::regex_match(toasts[i], std::regex("正在更新[0-9]+%"))) << toasts[i];
    EXPECT_EQ(readFile(cached("version")), "2.0.0");
    EXPECT_EQ(readFile(cached("new.txt")), "arrived");
    EXPECT_FALSE(fs::exists(cached("old.txt")));
    // deleteFiles stays in the cache, while the old.txt it names is removed.
    EXPECT_TRUE(fs::exists(cached("deleteFiles")));

    std::optional<std::string> alert = waitForWindow(app->pid(), "恭喜");
    ASSERT_TRUE(alert) << app->log();
    // The alert is found by part of its window name; a click in its 24-pixel bottom strip hits its
    // button, after which the application must end with status 0.
    clickBottomMiddle(*alert, 24);
    EXPECT_EQ(app->waitForExit(), 0) << app->log();

    // The second run uses the same FENDARO_HOME and must start from the installed content;
    // reports_ still holds the first run's reports, none of which has page 'v2'.
    auto restarted = startApplication("second.log");
    reports = reports_.waitUntil([](const Reports& r) { return hasReport(r, {{"page", "v2"}}); });
    EXPECT_TRUE(hasReport(reports, {{"page", "v2"}})) << restarted->log();
    EXPECT_EQ(restarted->terminate(), 0);
}

TEST_F(UpdateRoadsTest, UpdateCheckInstallsWithoutToastsAndReloadsIntoTheNewContent) {
    startServer(false);
    writeStartPage("call('AutoUpgrade', 'checkUpdates', [], 'check');");
    auto app = startApplication("app.log");

    Reports reports = reports_.waitUntil([](const Reports& r) { return hasReport(r, {{"page", "v2"}}); });
    // The old page must have reported before the reload into 'v2'.
    EXPECT_TRUE(hasReport(reports, {{"page", "v1"}})) << app->log();
    ASSERT_TRUE(hasReport(reports, {{"page", "v2"}})) << app->log();
    EXPECT_EQ(readFile(cached("version")), "2.0.0");
    EXPECT_TRUE(fs::exists(cached("old.txt"))) << "an update check applies no deleteFiles";
    EXPECT_THAT(toastsIn(app->log()), testing::IsEmpty());
    EXPECT_THAT(reportsWith(reports, "check"), testing::IsEmpty()) << "the check is never answered";
    EXPECT_EQ(app->terminate(), 0);
}

TEST_F(UpdateRoadsTest, BrokenArchiveLeavesTheContentAsItWasAndThePageGetsError) {
    startServer(true);
    writeStartPage("call('AutoUpgrade', 'downloadUpdates', [" + json(server_->archiveUrl()).dump() + "], 'download');");
    // This is read after writeStartPage, so it is the page with the download call, which the cache
    // must still hold exactly after the failed install.
    std::string startPage = readFile(fs::path(package_) / "www" / "index.html");
    auto app = startApplication("app.log");

    Reports reports = reports_.waitUntil([](const Reports& r) { return !reportsWith(r, "download").empty(); });
    EXPECT_THAT(reportsWith(reports, "download"), ElementsAre(json{{"download", "Error"}, {"message", nullptr}}))
        << app->log();
    EXPECT_EQ(readFile(cached("index.html")), startPage);
    EXPECT_EQ(readFile(cached("version")), "1.0.0");
    EXPECT_TRUE(fs::exists(cached("old.txt")));
    EXPECT_FALSE(fs::exists(cached("new.txt")));
    EXPECT_EQ(visibleWindowsOf(app->pid()).size(), 1u) << "no restart alert";
    EXPECT_EQ(app->terminate(), 0);
}

TEST_F(RoadsTest, VersionInfoAnswersTheDisplayNameShortVersionAndBuild) {
    writePage(fs::path(package_) / "www", "index.html",
              "<script>call('AutoUpgrade', 'getVersionInfo', [], 'version');</script>");
    // The expected answer comes from the package's own info dictionary, read in this process
    // through Bundle; a key it lacks is expected as the text "<missing>".
    platform::Bundle::setMainPath(package_);
    auto& bundle = platform::Bundle::main();
    json expected = json::array();
    for (const char* key : {"CFBundleDisplayName", "CFBundleShortVersionString", "CFBundleVersion"})
        expected.push_back(bundle.stringForInfoDictionaryKey(key).value_or("<missing>"));
    auto app = start(FENDARO_PROGRAM, "app.log");

    Reports reports = reports_.waitUntil([](const Reports& r) { return !reportsWith(r, "version").empty(); });
    // The three values arrive as one array in "message", in the order of the keys above: display
    // name, short version, build.
    EXPECT_THAT(reportsWith(reports, "version"), ElementsAre(json{{"version", "OK"}, {"message", expected}}))
        << app->log();
    EXPECT_EQ(app->terminate(), 0);
}

// Clicks on an input and beside it: the page hears the keyboard come up with
// its height and go down, and the second time closes it itself.
TEST_F(RoadsTest, FocusedInputBringsTheKeyboardEventsToThePage) {
    writePage(fs::path(package_) / "www", "index.html",
              "<input id=\"field\"><div style=\"height: 500px\"></div><script>"
              "var shows = 0;"
              "['native.keyboardshow', 'native.showkeyboard', 'native.keyboardhide', 'native.hidekeyboard']"
              ".forEach(function (name) { window.addEventListener(name, function (event) {"
              "  report({event: name, height: event.keyboardHeight === undefined ? null : event.keyboardHeight,"
              "          visible: fendaro.keyboard.isVisible});"
              "  if (name === 'native.showkeyboard' && ++shows === 2) fendaro.exec('Keyboard', 'close', []);"
              "}); });"
              "report({page: 'ready'});</script>");
    auto app = start(FENDARO_PROGRAM, "app.log");
    reports_.waitUntil([](const Reports& r) { return hasReport(r, {{"page", "ready"}}); });
    std::vector<std::string> windows = visibleWindowsOf(app->pid());
    // The main window must be the only visible one, since every click below targets it.
    ASSERT_EQ(windows.size(), 1u) << app->log();
    // The lambda waits for at least `count` event reports and returns all of them; the ASSERT_EQ
    // on the size then proves that no extra event had arrived by that moment.
    auto eventsSeen = [&](std::size_t count) {
        auto enough = [&](const Reports& r) { return reportsWith(r, "event").size() >= count; };
        return reportsWith(reports_.waitUntil(enough), "event");
    };

    // The first click focuses the input at the top; the click at y 400 lands in the 500-pixel
    // block below it and takes the focus away.
    clickAt(windows[0], 100, 50);
    ASSERT_EQ(eventsSeen(2).size(), 2u) << app->log();
    clickAt(windows[0], 100, 400);
    ASSERT_EQ(eventsSeen(4).size(), 4u) << app->log();
    // On this second focus the page counts shows === 2 and calls Keyboard close itself, so the
    // last hide events come without a click; eventsSeen(8) waits for them.
    clickAt(windows[0], 100, 50);
    Reports events = eventsSeen(8);

    // Hide events carry no keyboardHeight, so the page reports null for them; show events carry
    // 216.
    json shown = {{"height", 216}, {"visible", true}};
    json hidden = {{"height", nullptr}, {"visible", false}};
    auto event = [](const char* name, json fields) {
        fields["event"] = name;
        return fields;
    };
    EXPECT_THAT(events, ElementsAre(event("native.keyboardshow", shown), event("native.showkeyboard", shown),
                                    event("native.keyboardhide", hidden), event("native.hidekeyboard", hidden),
                                    event("native.keyboardshow", shown), event("native.showkeyboard", shown),
                                    event("native.keyboardhide", hidden), event("native.hidekeyboard", hidden)))
        << app->log();
    EXPECT_EQ(app->terminate(), 0);
}

// A field in a frame of the page's own origin (a srcdoc frame) brings the
// keyboard as one of the page does; one in a sandboxed frame, whose origin is
// its own, brings nothing: clicked between the two others, it adds no event.
TEST_F(RoadsTest, FieldInAFrameOfThePagesOriginBringsTheKeyboardAndOneOfAnotherOriginNothing) {
    writePage(fs::path(package_) / "www", "index.html",
              "<iframe id=\"same\" srcdoc=\"<input id='field'>\" style=\"position: absolute; left: 0; top: 0;"
              " width: 300px; height: 60px; border: 0\"></iframe>"
              "<iframe id=\"other\" sandbox=\"allow-scripts\" srcdoc=\"<input id='field'>\" style=\"position: absolute;"
              " left: 0; top: 200px; width: 300px; height: 60px; border: 0\"></iframe>"
              "<div style=\"height: 500px\"></div><script>"
              "['native.keyboardshow', 'native.keyboardhide'].forEach(function (name) {"
              "  window.addEventListener(name, function () { report({event: name, focus: document.activeElement.id}); });"
              "});"
              "window.addEventListener('load', function () { report({page: 'ready'}); });</script>");
    auto app = start(FENDARO_PROGRAM, "app.log");
    reports_.waitUntil([](const Reports& r) { return hasReport(r, {{"page", "ready"}}); });
    std::vector<std::string> windows = visibleWindowsOf(app->pid());
    ASSERT_EQ(windows.size(), 1u) << app->log();
    auto eventsSeen = [&](std::size_t count) {
        auto enough = [&](const Reports& r) { return reportsWith(r, "event").size() >= count; };
        return reportsWith(reports_.waitUntil(enough), "event");
    };

    // The click at y 20 is inside the same-origin frame (top 0, height 60), and the click at y 400
    // is in the block below both frames.
    clickAt(windows[0], 30, 20);
    ASSERT_EQ(eventsSeen(1).size(), 1u) << app->log();
    clickAt(windows[0], 150, 400);
    ASSERT_EQ(eventsSeen(2).size(), 2u) << app->log();
    // The click at y 220 is inside the sandboxed frame (top 200) and must add nothing; the next
    // click focuses the same-origin frame again, which gives the third event.
    clickAt(windows[0], 30, 220);
    clickAt(windows[0], 30, 20);
    Reports events = eventsSeen(3);

    json shown = {{"event", "native.keyboardshow"}, {"focus", "same"}};
    // The top page's activeElement is the iframe element, so focus is its id "same"; after the
    // blur it is the body, whose id is empty.
    EXPECT_THAT(events, ElementsAre(shown, json{{"event", "native.keyboardhide"}, {"focus", ""}}, shown))
        << app->log();
    EXPECT_EQ(app->terminate(), 0);
}

// Texts far longer than a sheet shows (a 5,020-byte address, a 10 MB image
// address) open a sheet that fits the screen, which closes as any other.
TEST_F(RoadsTest, LongShareTextsOpenASheetThatFitsTheScreen) {
    writePage(fs::path(package_) / "www", "index.html",
              "<script>var address = 'http://127.0.0.1:8090/item?q=' + 'q'.repeat(5020 - 29);"
              "call('Share', 'share', [{title: 'Fendaro', content: 'line\\n'.repeat(1000), url: address,"
              " imagePath: 'http://127.0.0.1:8090/' + 'i'.repeat(10 * 1024 * 1024) + '.png'}], 'share');</script>");
    auto app = start(FENDARO_PROGRAM, "app.log");

    ASSERT_TRUE(app->waitForLog("Share sheet shown")) << app->log();
    std::optional<std::string> sheet = waitForWindow(app->pid(), "分享");
    ASSERT_TRUE(sheet) << app->log();
    EXPECT_LE(windowSize(*sheet).height, 1024) << "the virtual screen's height";
    // Escape on the sheet cancels it; the log line shows that the cancellation reached the
    // application.
    pressKeys(*sheet, {"Escape"});
    EXPECT_TRUE(app->waitForLog("Share finished: cancelled")) << app->log();
    EXPECT_EQ(app->terminate(), 0);
}

TEST_F(RoadsTest, ShareOpensTheSheetAndItsOutcomeIsHeardWhileThePageHearsNothing) {
    writePage(fs::path(package_) / "www", "index.html",
              "<script>call('Share', 'share', [{title: 'Fendaro', content: 'A shop worth a look',"
              " url: 'http://127.0.0.1:8090/'}], 'share');</script>");
    auto app = start(FENDARO_PROGRAM, "app.log");

    ASSERT_TRUE(app->waitForLog("Share sheet shown")) << app->log();
    std::optional<std::string> sheet = waitForWindow(app->pid(), "分享");
    ASSERT_TRUE(sheet) << app->log();
    pressKeys(*sheet, {"Escape"});
    EXPECT_TRUE(app->waitForLog("Share finished: cancelled")) << app->log();
    // After the cancel only the main window is left.
    EXPECT_EQ(visibleWindowsOf(app->pid()).size(), 1u);
    // current() does not wait, so this checks the reports at the moment after the log line: the
    // page has had no answer to its share call.
    EXPECT_THAT(reportsWith(reports_.current(), "share"), testing::IsEmpty());
    EXPECT_EQ(app->terminate(), 0);
}

}  // namespace
}  // namespace roads
