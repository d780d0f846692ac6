#pragma once
// One screen as the application shows it, without a display: an application
// package and FENDARO_HOME in temporary folders, the scripted web view engine,
// a visible key window over the screen with the controller as its root, and
// the touches of that window. The keyboard, alerts and the window list start
// empty for each test.
#include "platform/foundation/Bundle.h"
#include "platform/foundation/LogCapture.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/MainQueuePump.h"
#include "platform/shell/ScriptedWebViewEngine.h"
#include "platform/shell/ShellViewController.h"
#include "platform/ui/AlertRecording.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"
#include "tests/support/TestSupport.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace screen_test {

// `configuration` holds the shell configuration's entries besides the start
// page, e.g. {"plugins": {"Keyboard": {"class": "TarvoKeyboard", "onload": true}}}.
inline void writePackage(const fendaro::test::TempDir& package, nlohmann::json configuration) {
    configuration["startPage"] = "index.html";
    fendaro::test::writeFile(package / "config.json", configuration.dump());
    fendaro::test::writeFile(package / "www/index.html", "<!DOCTYPE html><title>shop</title>");
    fendaro::test::writeFile(package / "www/version", "1.0.0");
}

template <class Controller>
class Screen {
public:
    using EngineMaker = std::function<std::shared_ptr<ScriptedWebViewEngine>()>;

    // `make` answers a new controller (ShellViewController or a subclass);
    // `makeEngine` the engine of its web view.
    template <class Make>
    Screen(const nlohmann::json& configuration, Make make,
           EngineMaker makeEngine = [] { return std::make_shared<ScriptedWebViewEngine>(); })
        : homeEnv_("FENDARO_HOME", home_.path().c_str()) {
        resetUi();
        writePackage(package_, configuration);
        fendaro::test::writeFile(home_ / "caches/www/index.html", "<!DOCTYPE html><title>shop</title>");
        platform::Bundle::setMainPath(package_.path());
        ShellViewController::setEngineFactory([this, makeEngine](ui::Rect) {
            engine = makeEngine();
            return engine;
        });
        window = std::make_shared<ui::Window>(ui::Application::shared().screenBounds());
        controller = make();
        window->setRootViewController(controller);
        window->makeKeyAndVisible();
        touches = std::make_unique<ui::TouchDispatcher>(window);
    }

    ~Screen() {
        touches.reset();
        window.reset();
        controller.reset();
        ShellViewController::setEngineFactory({});
        resetUi();
    }

    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // Runs what is already on the main queue (scripts outside a page call go there).
    static void drainMainQueue() {
        auto reached = std::make_shared<bool>(false);
        platform::mainqueue::post([reached] { *reached = true; });
        platform::mainqueue::pumpUntil([reached] { return *reached; });
    }

    std::size_t scriptCount() const {
        drainMainQueue();
        return engine->evaluatedScripts().size();
    }
    // Scripts evaluated in the page from `from` on.
    std::vector<std::string> scriptsSince(std::size_t from) const {
        drainMainQueue();
        const auto& all = engine->evaluatedScripts();
        return {all.begin() + static_cast<long>(std::min(from, all.size())), all.end()};
    }
    bool anyPageCallbackAnswered() const {
        drainMainQueue();
        const auto& all = engine->evaluatedScripts();
        return std::any_of(all.begin(), all.end(),
                           [](const std::string& s) { return s.find("nativeCallback") != std::string::npos; });
    }

    // Taps in window coordinates; each gesture starts well after the last one.
    void tap(unsigned fingers, unsigned taps, ui::Point where) {
        clock_ = touches->tap(fingers, taps, where, clock_ + 5.0);
    }

    platform::LogCapture log;
    ui::AlertRecording alertRecording;
    std::shared_ptr<ScriptedWebViewEngine> engine;
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<Controller> controller;
    std::unique_ptr<ui::TouchDispatcher> touches;

private:
    static void resetUi() {
        if (auto focused = ui::TextField::currentFirstResponder()) focused->resignFirstResponder();
        ui::Keyboard::shared() = ui::Keyboard();
        ui::shownAlerts().clear();
        ui::Application::shared() = ui::Application();
    }

    fendaro::test::TempDir home_{"fendaro-home"};
    fendaro::test::TempDir package_{"fendaro-package"};
    fendaro::test::ScopedEnv homeEnv_;
    double clock_ = 0;
};

}  // namespace screen_test
