/*
 * Each test gets a fresh shared application, installed headless clients and an engine factory that
 * records its engine. The destructor undoes these in reverse order so later tests start clean.
 * launch() makes a new AppDelegate on every call, so calling it twice acts as two starts against
 * the same folders.
 */
#pragma once
// One launch of the application delegate against real folders: a package and
// FENDARO_HOME written by the test, the headless sharing and WeChat clients,
// and the scripted engine, which shows which start page was loaded.
#include "app/AppDelegate.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/share/ShareClient.h"
#include "platform/shell/ScriptedWebViewEngine.h"
#include "platform/shell/ShellViewController.h"
#include "platform/ui/Application.h"
#include "platform/wechat/HeadlessWeChatClient.h"
#include "tests/support/AppPackage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace app_test {

// Used both as the Info.plist WeChat scheme and as the app id the tests expect to be registered.
inline constexpr const char* kWeChatScheme = "wx0123456789abcdef";

// Every file below a folder, by relative path, with its content.
inline std::map<std::string, std::string> filesBelow(const std::string& folder) {
    std::map<std::string, std::string> files;
    // A missing folder gives an empty map, so comparing with it also shows that no cache exists.
    if (!std::filesystem::is_directory(folder)) return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            // Keys are relative paths such as "js/app.js", so two folders compare equal exactly
            // when their trees and contents match.
            files[std::filesystem::relative(entry.path(), folder).string()] = fendaro::test::readFile(entry.path());
        }
    }
    return files;
}

class LaunchFixture : public testing::Test {
protected:
    LaunchFixture() {
        // Resetting the shared application drops any window or state left by an earlier test.
        ui::Application::shared() = ui::Application();
        WeChatClient::install(weChat);
        ShareClient::install(sharing);
        // Each call replaces engine, so it always holds the most recently created web view's
        // engine.
        ShellViewController::setEngineFactory([this](ui::Rect) {
            engine = std::make_shared<ScriptedWebViewEngine>();
            return engine;
        });
        package.writeConfig({{"startPage", "index.html"}});
        package.writeWww("index.html", "packaged index");
        package.writeWww("version", "1.0.0");
        package.writeWww("deleteFiles", "old.js\n");
        package.writeWww("js/app.js", "packaged script");
    }

    ~LaunchFixture() override {
        // The delegate goes first, while the clients and factory it may use are still installed.
        delegate.reset();
        ShellViewController::setEngineFactory({});
        WeChatClient::install(nullptr);
        ShareClient::install(nullptr);
        ui::Application::shared() = ui::Application();
    }

    bool launch() {
        delegate = std::make_shared<AppDelegate>();
        // Empty launch options, as for a plain start.
        return delegate->applicationDidFinishLaunchingWithOptions(ui::Application::shared(), nlohmann::json::object());
    }

    // What an installed update leaves in the cache.
    void installUpdate() const {
        // Changes index.html and version and adds installed.js, so a test can tell a kept update
        // from a fresh copy of the package.
        fendaro::test::writeFile(std::filesystem::path(home.cacheWww()) / "index.html", "updated index");
        fendaro::test::writeFile(std::filesystem::path(home.cacheWww()) / "version", "2.0.0");
        fendaro::test::writeFile(std::filesystem::path(home.cacheWww()) / "installed.js", "from the update");
    }

    static std::optional<std::string> storedBuild() {
        // Reads the key that the launch writes with the package's build number.
        return platform::UserDefaults::standard().stringForKey("hasStartedBefore");
    }

    std::string loadedStartPage() const {
        // Empty when no engine was made or nothing was loaded; otherwise the first request, which
        // is the start page.
        if (!engine || engine->loadedRequests().empty()) return "";
        return engine->loadedRequests().front().url->absoluteString();
    }
    std::string cachedIndexAddress() const {
        // File URL of the cached index, the address that MainCommandDelegate answers while the
        // cache folder exists.
        return platform::Url::fileUrl(home.cacheWww() + "/index.html").absoluteString();
    }

    fendaro::test::TempHome home;
    fendaro::test::AppPackage package;
    std::shared_ptr<HeadlessWeChatClient> weChat = std::make_shared<HeadlessWeChatClient>();
    std::shared_ptr<HeadlessShareClient> sharing = std::make_shared<HeadlessShareClient>();
    std::shared_ptr<ScriptedWebViewEngine> engine;
    std::shared_ptr<AppDelegate> delegate;
};

}  // namespace app_test
