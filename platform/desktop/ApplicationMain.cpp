// The desktop application loop: a GtkApplication on the GLib default main
// context, which is the main queue, with WebKitGTK as the web view engine.
#include "platform/shell/ApplicationMain.h"

#include "platform/desktop/DesktopEntry.h"
#include "platform/desktop/DesktopPaymentClients.h"
#include "platform/desktop/DesktopShareClient.h"
#include "platform/desktop/DesktopWindow.h"
#include "platform/desktop/HostOptions.h"
#include "platform/desktop/WebKitWebViewEngine.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Url.h"
#include "platform/shell/ShellViewController.h"
#include "platform/shell/Toast.h"
#include "platform/ui/Application.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <malloc.h>
#include <iostream>
#include <vector>

namespace {

// Alerts shown before the window exists wait for it.
struct DesktopHost {
    std::shared_ptr<ShellAppDelegate> delegate;
    std::unique_ptr<desktop::DesktopWindow> window;
    std::vector<std::shared_ptr<ui::AlertView>> waitingAlerts;
    bool launchFailed = false;
    std::shared_ptr<desktop::DesktopShareClient> shareClient;
};

std::string windowTitle() {
    auto& bundle = platform::Bundle::main();
    if (auto name = bundle.stringForInfoDictionaryKey("CFBundleDisplayName")) return *name;
    if (auto name = bundle.stringForInfoDictionaryKey("CFBundleName")) return *name;
    return "Fendaro";
}

void installPresenters(DesktopHost& host) {
    toast::setPresenter([&host](const std::shared_ptr<ui::View>& view, const std::string& text) {
        if (host.window) host.window->showToast(view, text);
    });
    ui::AlertView::setPresenter([&host](const std::shared_ptr<ui::AlertView>& alert) {
        if (host.window) {
            host.window->showAlert(alert);
        } else {
            host.waitingAlerts.push_back(alert);
        }
    });
}

// The launch runs once, on the first activation or the first opened URLs;
// false when it made no window.
bool launchOnce(DesktopHost& host, GtkApplication* application) {
    if (host.window) return true;
    if (host.launchFailed) return false;
    host.delegate->applicationDidFinishLaunchingWithOptions(ui::Application::shared(), nlohmann::json::object());
    std::shared_ptr<ui::Window> window = host.delegate->window();
    if (!window) window = ui::Application::shared().keyWindow();
    if (!window) {
        platform::log("The application made no window");
        host.launchFailed = true;
        return false;
    }
    host.window = std::make_unique<desktop::DesktopWindow>(application, window, windowTitle());
    host.shareClient->setParentWindow(host.window->gtkWindow());
    for (const auto& alert : std::exchange(host.waitingAlerts, {})) {
        if (alert->isVisible()) host.window->showAlert(alert);
    }
    return true;
}

void onActivate(GtkApplication* application, gpointer data) {
    auto& host = *static_cast<DesktopHost*>(data);
    if (host.window) {
        gtk_window_present(host.window->gtkWindow());
        return;
    }
    launchOnce(host, application);
}

// URLs given to `fendaro URL`, in this process or in a later one that handed
// them over the session bus, go to the delegate's URL entry point.
void onOpen(GApplication* application, GFile** files, gint count, const gchar* /*hint*/, gpointer data) {
    auto& host = *static_cast<DesktopHost*>(data);
    if (!launchOnce(host, GTK_APPLICATION(application))) return;
    for (gint i = 0; i < count; ++i) {
        g_autofree gchar* text = g_file_get_uri(files[i]);
        auto url = platform::Url::fromString(text ? text : "");
        if (!url) {
            platform::log("Refused to open a text that is no URL");
            continue;
        }
        host.delegate->applicationOpenURLOptions(ui::Application::shared(), *url, nlohmann::json::object());
    }
    if (host.window) gtk_window_present(host.window->gtkWindow());
}

gboolean quitOnSignal(gpointer application) {
    g_application_quit(G_APPLICATION(application));
    return G_SOURCE_CONTINUE;
}

// A page call may carry a text of megabytes, which the bridge holds in a few
// strings at once. With glibc's defaults the freed top of the heap goes back
// to the system past a few megabytes, so every such call faults its pages in
// again; keeping up to 64 MiB of freed heap lets the next call reuse them.
void keepFreedHeapForReuse() {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

void useWebKitEngines() {
    ShellViewController::setEngineFactory([](ui::Rect) { return std::make_shared<desktop::WebKitWebViewEngine>(); });
}

}  // namespace

int runApplication(int argc, char** argv, std::shared_ptr<ShellAppDelegate> delegate) {
    // Before WebKit starts its processes, which render remote pages, and before
    // any URL handler is launched: none of them may inherit a secret.
    platform::settings::takeSecretsFromEnvironment();
    std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    desktop::HostOptionsOrError parsed =
        desktop::parseHostOptions(arguments, desktop::currentExecutablePath(argc > 0 ? argv[0] : nullptr));
    if (parsed.helpAsked) {
        std::cout << desktop::hostOptionsHelp();
        return 0;
    }
    if (!parsed.options) {
        std::cerr << "fendaro: " << parsed.error << "\n" << desktop::kHostUsage << "\n";
        return 2;
    }
    platform::Bundle::setMainPath(parsed.options->bundle);
    keepFreedHeapForReuse();
    useWebKitEngines();
    desktop::installDesktopPaymentClients();

    DesktopHost host{std::move(delegate), nullptr, {}, false, desktop::installDesktopShareClient()};
    installPresenters(host);
    // One instance per session: a later `fendaro URL` hands its URLs to it.
    g_autoptr(GtkApplication) application = gtk_application_new(desktop::kApplicationId, G_APPLICATION_HANDLES_OPEN);
    g_signal_connect(application, "activate", G_CALLBACK(onActivate), &host);
    g_signal_connect(application, "open", G_CALLBACK(onOpen), &host);
    guint terminateSource = g_unix_signal_add(SIGTERM, quitOnSignal, application);
    guint interruptSource = g_unix_signal_add(SIGINT, quitOnSignal, application);

    // The host's own options are read above; GApplication sees the program name
    // and the URLs, which it opens here or hands to the running instance.
    std::vector<char*> programAndUrls{argc > 0 ? argv[0] : const_cast<char*>("fendaro")};
    for (auto& url : parsed.options->urls) programAndUrls.push_back(url.data());
    programAndUrls.push_back(nullptr);
    int status = g_application_run(G_APPLICATION(application), static_cast<int>(programAndUrls.size() - 1),
                                   programAndUrls.data());

    g_source_remove(terminateSource);
    g_source_remove(interruptSource);
    // A payment under way keeps its plug-in alive in the client's pay callback;
    // it must go while the notification centre and the shell are still there.
    desktop::removeDesktopPaymentClients();
    toast::setPresenter({});
    ui::AlertView::setPresenter({});
    ShareClient::install(nullptr);
    host.window.reset();
    return host.launchFailed ? 1 : status;
}
