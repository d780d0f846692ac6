/*
 * Implements UriLauncher with GIO: both the handler check and the launch go through the desktop's
 * default application for the URL's scheme. system() returns a new launcher on every call.
 */
#include "platform/desktop/UriLauncher.h"

#include "platform/foundation/Log.h"

#include <gio/gio.h>

namespace desktop {
namespace {

class GioUriLauncher : public UriLauncher {
public:
    bool hasHandlerForScheme(const std::string& scheme) const override {
        g_autoptr(GAppInfo) handler = g_app_info_get_default_for_uri_scheme(scheme.c_str());
        // g_autoptr releases the handler at scope exit; only whether one exists matters.
        return handler != nullptr;
    }

    bool open(const std::string& uri) override {
        g_autoptr(GError) error = nullptr;
        if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return true;
        // The URL itself stays out of the log: it may carry a signed order.
        const char* scheme = g_uri_peek_scheme(uri.c_str());
        platform::log(std::string("No application could open a URL of scheme ") + (scheme ? scheme : "(none)") +
                      ": " + (error ? error->message : "unknown error"));
        return false;
    }
};

}  // namespace

std::shared_ptr<UriLauncher> UriLauncher::system() { return std::make_shared<GioUriLauncher>(); }

}  // namespace desktop
