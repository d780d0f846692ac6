// The desktop application loop: a GtkApplication on the GLib default main
// context, which is the main queue, with WebKitGTK as the web view engine.
#include "platform/shell/ApplicationMain.h"

#include "platform/desktop/DesktopWindow.h"
#include "platform/desktop/HostOptions.h"
#include "platform/desktop/WebKitWebViewEngine.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/Log.h"
#include "platform/shell/ShellViewController.h"
#include "platform/shell/Toast.h"
#include "platform/ui/Application.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <iostream>
#include <vector>

namespace {

constexpr const char* kApplicationId = "org.fendaro.Fendaro";

// Alerts shown before the window exists wait for it.
struct DesktopHost {
    std::shared_ptr<ShellAppDelegate> delegate;
    std::unique_ptr<desktop::DesktopWindow> window;
    std::vector<std::shared_ptr<ui::AlertView>> waitingAlerts;
    bool launchFailed = false;
};

std::string windowTitle() {
    auto& bundle = platform::Bundle::main();
    if (auto name = bundle.stringForInfoDictionaryKey("CFBundleDisplayName")) return *name;
    if (auto name = bundle.stringForInfoDictionaryKey("CFBundleName")) return *name;
    return "Fendaro";
}

void installPresenters(DesktopHost& host) {
    toast::setPresenter([&host](const std::shared_ptr<ui::View>&, const std::string& text) {
        if (host.window) host.window->showToast(text);
    });
    ui::AlertView::setPresenter([&host](const std::shared_ptr<ui::AlertView>& alert) {
        if (host.window) {
            host.window->showAlert(alert);
        } else {
            host.waitingAlerts.push_back(alert);
        }
    });
}

void onActivate(GtkApplication* application, gpointer data) {
    auto& host = *static_cast<DesktopHost*>(data);
    if (host.window) {
        gtk_window_present(host.window->gtkWindow());
        return;
    }
    host.delegate->applicationDidFinishLaunchingWithOptions(ui::Application::shared(), nlohmann::json::object());
    std::shared_ptr<ui::Window> window = host.delegate->window();
    if (!window) window = ui::Application::shared().keyWindow();
    if (!window) {
        platform::log("The application made no window");
        host.launchFailed = true;
        return;
    }
    host.window = std::make_unique<desktop::DesktopWindow>(application, window, windowTitle());
    for (const auto& alert : std::exchange(host.waitingAlerts, {})) {
        if (alert->isVisible()) host.window->showAlert(alert);
    }
}

gboolean quitOnSignal(gpointer application) {
    g_application_quit(G_APPLICATION(application));
    return G_SOURCE_CONTINUE;
}

void useWebKitEngines() {
    ShellViewController::setEngineFactory([](ui::Rect) { return std::make_shared<desktop::WebKitWebViewEngine>(); });
}

}  // namespace

int runApplication(int argc, char** argv, std::shared_ptr<ShellAppDelegate> delegate) {
    std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    desktop::HostOptionsOrError parsed =
        desktop::parseHostOptions(arguments, desktop::currentExecutablePath(argc > 0 ? argv[0] : nullptr));
    if (!parsed.options) {
        if (!parsed.helpAsked) std::cerr << "fendaro: " << parsed.error << "\n";
        std::cerr << desktop::kHostUsage << "\n";
        return parsed.helpAsked ? 0 : 2;
    }
    platform::Bundle::setMainPath(parsed.options->bundle);
    useWebKitEngines();

    DesktopHost host{std::move(delegate), nullptr, {}, false};
    installPresenters(host);
    GtkApplication* application = gtk_application_new(kApplicationId, G_APPLICATION_NON_UNIQUE);
    g_signal_connect(application, "activate", G_CALLBACK(onActivate), &host);
    guint terminateSource = g_unix_signal_add(SIGTERM, quitOnSignal, application);
    guint interruptSource = g_unix_signal_add(SIGINT, quitOnSignal, application);

    // The host's own options are read above; GTK sees only the program name.
    char* programOnly[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    int status = g_application_run(G_APPLICATION(application), argc > 0 ? 1 : 0, programOnly);

    g_source_remove(terminateSource);
    g_source_remove(interruptSource);
    toast::setPresenter({});
    ui::AlertView::setPresenter({});
    host.window.reset();
    g_object_unref(application);
    return host.launchFailed ? 1 : status;
}
