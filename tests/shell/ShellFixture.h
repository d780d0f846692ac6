/*
 * Sets up shell tests by resetting the shared application and registering a "ProbePlugin" class.
 * Each instance the registry creates is kept in probes and logs to journal. Every web view the
 * controller builds gets a fresh ScriptedWebViewEngine, stored in engine. A test writes a
 * configuration into package, calls show to put a controller on a window, and then inspects
 * engine's requests, journal, probes and log. engine is set only when a web view is created, so
 * loadedAddresses and load work only after that. The destructor drops the window first, then
 * clears the engine factory and resets the application.
 */
#pragma once
// A shell on a scripted engine: a package and FENDARO_HOME written by the test,
// a window whose root is the controller under test, and a probe plug-in whose
// action each test scripts.
#include "platform/foundation/LogCapture.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/MainQueuePump.h"
#include "platform/shell/Plugin.h"
#include "platform/shell/PluginRegistry.h"
#include "platform/shell/ScriptedWebViewEngine.h"
#include "platform/shell/ShellViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "tests/support/AppPackage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace shell_test {

// A plug-in with one action, "run", whose work is whatever handler it was built with.
class ProbePlugin : public Plugin {
public:
    using Handler = std::function<void(ProbePlugin&, const PluginCommand&)>;

    explicit ProbePlugin(Handler handler) : handler_(std::move(handler)) { registerAction("run", &ProbePlugin::run); }

    // Counts starts and records whether the command delegate and view controller were both
    // attached by the time the plug-in started.
    void onPluginStart() override {
        ++starts;
        attachedBeforeStart = commandDelegate() != nullptr && viewController() != nullptr;
    }
    void run(const PluginCommand& command) {
        // An empty handler makes the action do nothing.
        if (handler_) handler_(*this, command);
    }

    int starts = 0;
    bool attachedBeforeStart = false;

private:
    Handler handler_;
};

class ShellFixture : public testing::Test {
protected:
    ShellFixture() {
        // Replaces the shared application with a fresh one so each test starts from the same
        // state; the destructor does the same on the way out.
        ui::Application::shared() = ui::Application();
        // Each plug-in the registry creates is kept in probes. Its run action writes "run <id>"
        // before onRun and "end <id>" after, using "-" when the command has no callback id. For
        // example, callback id "cb1" gives "run cb1" then "end cb1".
        PluginRegistry::shared().registerClass("ProbePlugin", [this] {
            auto probe = std::make_shared<ProbePlugin>([this](ProbePlugin& plugin, const PluginCommand& command) {
                journal.push_back("run " + command.callbackId.value_or("-"));
                if (onRun) onRun(plugin, command);
                journal.push_back("end " + command.callbackId.value_or("-"));
            });
            probes.push_back(probe);
            return probe;
        });
        // Every web view gets a new scripted engine, which replaces engine; the requested frame is
        // ignored.
        ShellViewController::setEngineFactory([this](ui::Rect) {
            engine = std::make_shared<ScriptedWebViewEngine>();
            return engine;
        });
        package.writeWww("index.html", "<!DOCTYPE html><title>packaged</title>");
        package.writeWww("error.html", "<!DOCTYPE html><title>error</title>");
    }

    ~ShellFixture() override {
        window.reset();
        // Clears the factory so later code does not build engines through a capture of this
        // fixture.
        ShellViewController::setEngineFactory({});
        ui::Application::shared() = ui::Application();
    }

    // update replaces top-level keys with those of extra, so passing "plugins" swaps the whole
    // plug-in table rather than merging into it.
    static nlohmann::json probeConfig(nlohmann::json extra = nlohmann::json::object()) {
        nlohmann::json config = {{"startPage", "index.html"},
                                 {"errorPage", "error.html"},
                                 {"plugins", {{"Probe", {{"class", "ProbePlugin"}}}}}};
        config.update(extra);
        return config;
    }

    // Puts the controller on a window, which loads its view and the start page.
    template <class Controller>
    std::shared_ptr<Controller> show(std::shared_ptr<Controller> controller) {
        // A window the size of the screen; making it key and visible loads the controller's view,
        // which creates the engine through the factory.
        window = std::make_shared<ui::Window>(ui::Application::shared().screenBounds());
        window->setRootViewController(controller);
        window->makeKeyAndVisible();
        return controller;
    }

    std::vector<std::string> loadedAddresses() const {
        std::vector<std::string> addresses;
        // Dereferences engine and each request's url, so both must exist.
        for (const auto& request : engine->loadedRequests()) addresses.push_back(request.url->absoluteString());
        return addresses;
    }

    static std::string fileAddress(const std::string& path) { return platform::Url::fileUrl(path).absoluteString(); }

    // Has the engine load the address as the user's page would.
    void load(const std::string& address) {
        platform::UrlRequest request;
        request.url = platform::Url::fromString(address);
        // On failure ASSERT_TRUE returns only from this function, and the caller carries on.
        ASSERT_TRUE(request.url) << address;
        engine->loadRequest(request);
    }

    // The application's own start page in the web-content cache.
    std::string ownPage() const { return fileAddress(home.cacheWww() + "/index.html"); }

    // Runs what is already on the main queue.
    static void drainMainQueue() {
        // The marker is posted behind the work already queued. Pumping until it has run relies on
        // the queue running in order. The shared_ptr lets the copied lambdas share one flag.
        auto reached = std::make_shared<bool>(false);
        platform::mainqueue::post([reached] { *reached = true; });
        platform::mainqueue::pumpUntil([reached] { return *reached; });
    }

    fendaro::test::TempHome home;
    fendaro::test::AppPackage package;
    platform::LogCapture log;
    std::shared_ptr<ScriptedWebViewEngine> engine;
    std::shared_ptr<ui::Window> window;
    std::vector<std::shared_ptr<ProbePlugin>> probes;
    std::vector<std::string> journal;
    // Called between the "run" and "end" journal entries of a probe's action; set it before the
    // action fires.
    ProbePlugin::Handler onRun;
};

}  // namespace shell_test
