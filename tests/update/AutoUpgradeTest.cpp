/*
 * Drives the dravoAutoUpgrade plugin end to end against a local HTTP server. SetUp plants an old
 * web cache, serves a new archive and a check endpoint, writes settings.json pointing at the
 * server, and starts the plugin. The alert, exit and toast hooks are replaced so that one shared
 * events list records the order in which the page gets answers and the user sees alerts and
 * toasts. The tests cover the silent check-and-install path, the download path with its restart
 * alert, failures that must leave the cache untouched, and the version and JSON helpers.
 */
#include "Plugins/update/dravoAutoUpgrade.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/LogCapture.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/MainQueuePump.h"
#include "platform/foundation/Process.h"
#include "platform/shell/CommandDelegate.h"
#include "platform/shell/ScriptedWebViewEngine.h"
#include "platform/shell/WebView.h"
#include "platform/ui/AlertView.h"
#include "tests/update/UpdateFixture.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace fs = std::filesystem;
using fendaro::test::kFolder;
using fendaro::test::snapshot;
using fendaro::test::Tree;
using testing::ElementsAre;

namespace {

// The fixture puts this value into FENDARO_UPDATECHECKKEY. The check must send it as secret_key
// and must never write it to the log.
constexpr const char* kCheckKey = "0123456789abcdef0123456789abcdef";

// Records answers and scripts, and the order of everything the page and the user see.
class RecordingCommandDelegate : public CommandDelegate {
public:
    // Shared with the fixture, so results and alerts land in one ordered list.
    std::vector<std::string>& events;
    // Each answer is paired with the callback id of the command it answers.
    std::vector<std::pair<PluginResult, std::optional<std::string>>> results;
    std::vector<std::string> scripts;

    explicit RecordingCommandDelegate(std::vector<std::string>& sharedEvents) : events(sharedEvents) {}
    void sendResult(const PluginResult& result, const PluginCommand& command) override {
        results.emplace_back(result, command.callbackId);
        events.push_back("result");
    }
    // Scripts go to their own list and not to events, so the event order checks ignore them.
    void evaluateScript(const std::string& script) override { scripts.push_back(script); }
};

// One request seen by the check endpoint: its secret_key and version_no query parameters.
struct CheckRequest {
    std::string secretKey, version;
};

class AutoUpgradeTest : public fendaro::test::UpdateFixture {
protected:
    fendaro::test::TempDir package{"fendaro-package"};
    fendaro::test::ScopedEnv checkKey{"FENDARO_UPDATECHECKKEY", kCheckKey};
    std::vector<std::string> events;
    std::shared_ptr<RecordingCommandDelegate> delegate = std::make_shared<RecordingCommandDelegate>(events);
    std::shared_ptr<WebView> webView =
        std::make_shared<WebView>(ui::Rect{0, 0, 320, 480}, std::make_shared<ScriptedWebViewEngine>());
    std::shared_ptr<dravoAutoUpgrade> plugin = std::make_shared<dravoAutoUpgrade>();
    // Statuses passed to the exit handler, which the fixture installs in place of ending the test
    // process.
    std::vector<int> exitStatuses;
    std::vector<CheckRequest> checks;
    // The body the check endpoint returns; each case sets it before calling checkUpdates.
    std::string checkAnswer;
    // The cache before any update. deleteFiles names js/old.js, so a download removes that file
    // while a check keeps it.
    const Tree before{{"index.html", "old index"}, {"js", kFolder}, {"js/old.js", "old"}, {"deleteFiles", "js/old.js\n"}};

    // Everything the plugin reads (the cache, the routes and settings.json) is in place before
    // attach and onPluginStart.
    void SetUp() override {
        UpdateFixture::SetUp();
        ui::shownAlerts().clear();
        // Each presented alert is logged as "alert" in events, interleaved with the "result"
        // entries.
        ui::AlertView::setPresenter([this](const std::shared_ptr<ui::AlertView>&) { events.push_back("alert"); });
        // The exit handler only records the status, so tapping the restart button leaves the test
        // running.
        platform::process::installExitHandler([this](int status) { exitStatuses.push_back(status); });
        platform::Bundle::setMainPath(package.path());
        fendaro::test::plant(cache, before);
        server.server().Get("/appVersion/version/checkUpload", [this](const httplib::Request& request,
                                                                      httplib::Response& response) {
            checks.push_back({request.get_param_value("secret_key"), request.get_param_value("version_no")});
            response.set_content(checkAnswer, "application/json");
        });
        serveArchive({{"index.html", "new index"}, {"deleteFiles", "js/old.js\n"}});
        fendaro::test::writeFile(package / "settings.json",
                                 nlohmann::json{{"updateServerUrl", server.url("")}}.dump());
        plugin->attach(delegate, webView, {});
        plugin->onPluginStart();
    }

    // The hooks are cleared before the base teardown, so no lambda keeps referring to this
    // finished test's members.
    void TearDown() override {
        ui::AlertView::setPresenter({});
        platform::process::installExitHandler({});
        UpdateFixture::TearDown();
    }

    // Every command carries callback-1, which the answer checks look for.
    PluginCommand command(const std::string& action, nlohmann::json arguments = nlohmann::json::array()) {
        return {"callback-1", "AutoUpgrade", action, std::move(arguments)};
    }

    // Blocks by pumping the main queue until the delegate has at least one answer.
    void downloadAndWait(nlohmann::json arguments) {
        plugin->downloadUpdates(command("downloadUpdates", std::move(arguments)));
        platform::mainqueue::pumpUntil([&] { return !delegate->results.empty(); });
    }
};

// Each row sets the version file and the check answer, then asserts what was sent and whether the
// silent install ran. The rows show that an install needs a state key of any value and a text msg:
// "state false with an address" installs, while "an address without state" does not. With no
// version file, the version sent is the text (null).
TEST_F(AutoUpgradeTest, ACheckSendsTheVersionAndInstallsSilently) {
    struct CheckCase {
        std::string title;
        std::optional<std::string> versionFile;
        std::string answer;
        std::string sentVersion;
        bool installs;
    };
    const std::string archive = server.url("/web.zip");
    const std::vector<CheckCase> cases = {
        {"state false with an address", "2.0.1", R"({"state":false,"msg":")" + archive + R"("})", "2.0.1", true},
        {"a version with a line feed", "2.0.1\n", R"({"state":1,"msg":")" + archive + R"("})", "2.0.1\n", true},
        {"no version file", std::nullopt, R"({"state":null,"msg":")" + archive + R"("})", "(null)", true},
        {"an address without state", "2.0.1", R"({"msg":")" + archive + R"("})", "2.0.1", false},
        {"state without an address", "2.0.1", R"({"state":true})", "2.0.1", false},
        {"an address that is not text", "2.0.1", R"({"state":true,"msg":5})", "2.0.1", false},
        {"an array", "2.0.1", R"([{"state":true,"msg":")" + archive + R"("}])", "2.0.1", false},
        {"not JSON", "2.0.1", "<html>busy</html>", "2.0.1", false},
        {"an archive that is missing", "2.0.1", R"({"state":true,"msg":")" + server.url("/missing") + R"("})",
         "2.0.1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Each case starts again from the planted tree, so one case's install cannot leak into the
        // next.
        fs::remove_all(cache);
        fendaro::test::plant(cache, before);
        if (c.versionFile) fendaro::test::writeFile(cache + "/version", *c.versionFile);
        checks.clear();
        delegate->scripts.clear();
        checkAnswer = c.answer;
        // Captures log lines for this case only, to check that the key never appears in them.
        platform::LogCapture log;

        plugin->checkUpdates(command("checkUpdates"));
        // An install ends by asking the page to reload, so that script is the signal to stop. A
        // case that should not install has no such signal, so it waits a fixed 300 ms.
        if (c.installs)
            platform::mainqueue::pumpUntil([&] { return !delegate->scripts.empty(); });
        else
            platform::mainqueue::pumpFor(std::chrono::milliseconds(300));

        ASSERT_EQ(checks.size(), 1u);
        EXPECT_EQ(checks[0].secretKey, kCheckKey);
        EXPECT_EQ(checks[0].version, c.sentVersion);
        EXPECT_EQ(fendaro::test::readFile(cache + "/index.html"), c.installs ? "new index" : "old index");
        EXPECT_TRUE(fs::exists(cache + "/js/old.js")) << "a check never applies deleteFiles";
        if (c.installs)
            EXPECT_THAT(delegate->scripts, ElementsAre("window.location.reload();"));
        else
            EXPECT_TRUE(delegate->scripts.empty());
        // A check is silent: no answer to the page, no toast and no alert.
        EXPECT_TRUE(delegate->results.empty());
        EXPECT_TRUE(toast::shownToasts().empty());
        EXPECT_TRUE(ui::shownAlerts().empty());
        for (const auto& line : log.lines()) EXPECT_EQ(line.find(kCheckKey), std::string::npos) << line;
    }
}

// With the key variable given nullptr, the check sends no request at all.
TEST_F(AutoUpgradeTest, ACheckWithoutTheKeyAsksNothing) {
    fendaro::test::ScopedEnv noKey{"FENDARO_UPDATECHECKKEY", nullptr};
    plugin->checkUpdates(command("checkUpdates"));
    EXPECT_TRUE(checks.empty());
}

// A download replaces index.html and applies deleteFiles, removing js/old.js but keeping the js
// folder. It answers OK and only then shows the alert. The app exits with status 0 only once the
// alert's button is tapped.
TEST_F(AutoUpgradeTest, ADownloadInstallsAnswersAndAsksForARestart) {
    downloadAndWait({server.url("/web.zip")});

    EXPECT_EQ(snapshot(cache), (Tree{{"index.html", "new index"}, {"js", kFolder}, {"deleteFiles", "js/old.js\n"}}));
    ASSERT_EQ(delegate->results.size(), 1u);
    EXPECT_EQ(delegate->results[0].first.status, CommandStatus::OK);
    EXPECT_TRUE(delegate->results[0].first.message.is_null());
    EXPECT_EQ(delegate->results[0].second, "callback-1");
    EXPECT_EQ(toastTexts().front(), "开始更新");
    EXPECT_EQ(toastTexts().back(), "恭喜,更新成功");
    EXPECT_THAT(events, ElementsAre("result", "alert"));
    ASSERT_EQ(ui::shownAlerts().size(), 1u);
    auto alert = ui::shownAlerts()[0];
    EXPECT_EQ(alert->title(), "恭喜");
    EXPECT_EQ(alert->message(), "更新成功,请重新启动APP!");
    EXPECT_EQ(alert->buttonTitle(), "确认");
    EXPECT_TRUE(exitStatuses.empty());

    alert->tapButton(0);
    EXPECT_THAT(exitStatuses, ElementsAre(0));
}

// The install runs off the main thread: a page call that comes while it is
// under way is answered at once, and what the page and the user see of the
// update keeps its order.
TEST_F(AutoUpgradeTest, APageCallDuringAnInstallIsAnsweredAndTheUpdateKeepsItsOrder) {
    // Toasts become events, except those that start with the skipped prefix, so the expected list
    // below is fixed.
    toast::setPresenter([this](const std::shared_ptr<ui::View>&, const std::string& text) {
        if (!text.starts_with("正在更新")) events.push_back("toast " + text);
    });
    // Holds the install thread until release, so the page call below arrives in the middle of the
    // install.
    fendaro::test::InstallThreadHold hold;
    plugin->downloadUpdates(command("downloadUpdates", {server.url("/web.zip")}));
    ASSERT_TRUE(platform::mainqueue::pumpUntil([] { return fendaro::test::installsUnderWay() == 1; }));

    // The page call is posted to the main queue, the way a page call would arrive, while the
    // install is parked.
    platform::mainqueue::post([this] {
        plugin->performAction("getVersionInfo", {"callback-2", "AutoUpgrade", "getVersionInfo", nlohmann::json::array()});
    });
    ASSERT_TRUE(platform::mainqueue::pumpUntil([&] { return !delegate->results.empty(); }));
    EXPECT_EQ(delegate->results[0].second, "callback-2");
    EXPECT_EQ(snapshot(cache), before) << "the install waits behind the hold";

    hold.release();
    ASSERT_TRUE(platform::mainqueue::pumpUntil([&] { return delegate->results.size() == 2; }));
    toast::setPresenter({});

    EXPECT_EQ(delegate->results[1].first.status, CommandStatus::OK);
    EXPECT_EQ(delegate->results[1].second, "callback-1");
    // The getVersionInfo answer comes between the start toast and the success toast, and the
    // download's own answer still comes before the alert.
    EXPECT_THAT(events, ElementsAre("toast 开始更新", "result", "toast 恭喜,更新成功", "result", "alert"));
    EXPECT_EQ(snapshot(cache), (Tree{{"index.html", "new index"}, {"js", kFolder}, {"deleteFiles", "js/old.js\n"}}));
    EXPECT_EQ(fendaro::test::installsUnderWay(), 0u) << "the kept archive is removed";
}

// The page (its view and plug-in) may go while the install runs: the install
// still completes and answers on a live plug-in.
TEST_F(AutoUpgradeTest, AnInstallOutlivesThePageThatAskedForIt) {
    fendaro::test::InstallThreadHold hold;
    plugin->downloadUpdates(command("downloadUpdates", {server.url("/web.zip")}));
    ASSERT_TRUE(platform::mainqueue::pumpUntil([] { return fendaro::test::installsUnderWay() == 1; }));
    // The test drops its plugin and view while the install is held. The delegate is still owned by
    // the fixture, and that is where the answer is seen.
    plugin.reset();
    webView.reset();

    hold.release();
    ASSERT_TRUE(platform::mainqueue::pumpUntil([&] { return !delegate->results.empty(); }));

    EXPECT_EQ(delegate->results[0].first.status, CommandStatus::OK);
    EXPECT_THAT(events, ElementsAre("result", "alert"));
    EXPECT_EQ(fendaro::test::readFile(cache + "/index.html"), "new index");
}

TEST_F(AutoUpgradeTest, AFailedDownloadAnswersErrorAndChangesNothing) {
    std::string made = home / "made.zip";
    // Both entries are stored, so the marker bytes lie verbatim in the archive for
    // damageStoredEntry.
    fendaro::test::makeZip(made, {{"index.html", "new index", true}, {"js/new.js", "DAMAGED-ENTRY", true}});
    std::string good = fendaro::test::readFile(made);
    // Dropping the last 30 bytes cuts off the end of the archive, which holds the zip's 22-byte
    // end-of-central-directory record.
    files["truncated.zip"] = good.substr(0, good.size() - 30);
    fendaro::test::damageStoredEntry(made, "DAMAGED-ENTRY");
    files["damaged.zip"] = fendaro::test::readFile(made);
    const std::vector<std::pair<std::string, nlohmann::json>> failures = {
        {"an error page", server.url("/missing")},
        {"a truncated archive", server.url("/files/truncated.zip")},
        {"an entry with a bad checksum", server.url("/files/damaged.zip")},
        {"a transfer cut off", server.url("/cut")},
        {"a page that is no archive", server.url("/page.html")},
        {"an address that is not text", nlohmann::json::object()},
    };
    // For each failure the answers, events and toasts are reset. Each must answer only Error and
    // leave the cache exactly as planted.
    for (const auto& [title, address] : failures) {
        SCOPED_TRACE(title);
        delegate->results.clear();
        events.clear();
        toast::shownToasts().clear();

        downloadAndWait({address});

        ASSERT_EQ(delegate->results.size(), 1u);
        EXPECT_EQ(delegate->results[0].first.status, CommandStatus::Error);
        EXPECT_EQ(snapshot(cache), before) << "nothing installed, nothing deleted";
        EXPECT_THAT(events, ElementsAre("result"));
        EXPECT_THAT(toastTexts(), testing::Not(testing::Contains("恭喜,更新成功")));
        EXPECT_TRUE(exitStatuses.empty());
    }
}

// With no arguments, nothing is answered or toasted within 100 ms.
TEST_F(AutoUpgradeTest, ADownloadWithoutArgumentsDoesNothing) {
    plugin->downloadUpdates(command("downloadUpdates"));
    platform::mainqueue::pumpFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(delegate->results.empty());
    EXPECT_TRUE(toast::shownToasts().empty());
}

// The installation runs in a child whose files may not grow past 1 MB, as on a
// full disk; the child reports what the page was answered.
TEST_F(AutoUpgradeTest, AFullDiskAnswersErrorAndChangesNothing) {
    // 8 << 20 is 8388608 zero bytes, eight times the 1 << 20 (1048576-byte) limit below, so
    // writing the extracted file must fail.
    replaceArchive({{"index.html", "new index"}, {"zeros.bin", std::string(8 << 20, '\0')}});
    // Taken before the child runs, to confirm afterwards that the failed install left the cache as
    // it was.
    const Tree unchanged = snapshot(cache);

    // The body runs in the forked child, so its assertions cannot reach the test. Instead the
    // child reports one boolean through its exit status.
    bool onlyError = fendaro::test::runWithFileSizeLimit(1 << 20, [&] {
        plugin->downloadUpdates(command("downloadUpdates", {server.url("/web.zip")}));
        platform::mainqueue::pumpUntil([&] { return !delegate->results.empty(); });
        bool answeredError = delegate->results.size() == 1 && delegate->results[0].first.status == CommandStatus::Error;
        // events.size() == 1 means a single "result" with no alert, and exitStatuses.empty() means
        // no exit was requested.
        return answeredError && events.size() == 1 && exitStatuses.empty();
    });

    EXPECT_TRUE(onlyError) << "the page got Error and nothing else happened";
    EXPECT_EQ(snapshot(cache), unchanged);
}

// Parts are read in the order display name, short version, version, and the list stops at the
// first missing key. With no short version the result is only the name, even though
// CFBundleVersion is present.
TEST_F(AutoUpgradeTest, VersionInfoListsTheValuesUpToTheFirstMissing) {
    struct InfoCase {
        std::string title;
        std::vector<std::pair<std::string, std::string>> keys;
        nlohmann::json parts;
    };
    const std::vector<InfoCase> cases = {
        {"all three",
         {{"CFBundleDisplayName", "Fendaro"}, {"CFBundleShortVersionString", "1.2"}, {"CFBundleVersion", "12"}},
         {"Fendaro", "1.2", "12"}},
        {"no short version", {{"CFBundleDisplayName", "Fendaro"}, {"CFBundleVersion", "12"}}, {"Fendaro"}},
        {"no display name", {{"CFBundleShortVersionString", "1.2"}, {"CFBundleVersion", "12"}}, nlohmann::json::array()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Each case writes a fresh Info.plist into the package folder, which SetUp made the
        // bundle's main path.
        std::string plist = R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)";
        for (const auto& [key, value] : c.keys) plist += "<key>" + key + "</key><string>" + value + "</string>";
        fendaro::test::writeFile(package / "Info.plist", plist + "</dict></plist>");
        delegate->results.clear();

        plugin->getVersionInfo(command("getVersionInfo"));

        ASSERT_EQ(delegate->results.size(), 1u);
        EXPECT_EQ(delegate->results[0].first.status, CommandStatus::OK);
        EXPECT_EQ(delegate->results[0].first.message, c.parts);
    }
}

TEST_F(AutoUpgradeTest, JsonTextIsIndented) {
    // toJsonString pretty-prints with a two-space indent.
    EXPECT_EQ(plugin->toJsonString({{"a", 1}}), "{\n  \"a\": 1\n}");
}

TEST_F(AutoUpgradeTest, JsonTextOfBytesThatAreNotUtf8HasReplacementCharacters) {
    // The stray 0xff byte comes out as U+FFFD, which UTF-8 encodes as EF BF BD.
    EXPECT_EQ(plugin->toJsonString(nlohmann::json::array({"a\xff"})), "[\n  \"a\xef\xbf\xbd\"\n]");
}

}  // namespace
