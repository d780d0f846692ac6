// The application loop without a display: the scripted engine stands in for
// the web view, and the main loop runs until something quits it.
#include "platform/foundation/MainQueue.h"
#include "platform/shell/ApplicationMain.h"
#include "platform/shell/ScriptedWebViewEngine.h"
#include "platform/shell/ShellViewController.h"

int runApplication(int /*argc*/, char** /*argv*/, std::shared_ptr<ShellAppDelegate> delegate) {
    ShellViewController::setEngineFactory([](ui::Rect) { return std::make_shared<ScriptedWebViewEngine>(); });
    if (!delegate->applicationDidFinishLaunchingWithOptions(ui::Application::shared(), nlohmann::json::object())) {
        return 1;
    }
    platform::mainqueue::run();
    return 0;
}
