/*
 * The shell's application delegate opens a window with the view controller as root. It turns every
 * opened URL into a notification for plug-ins. All three URL entry points build their user
 * information and go through one helper, which always answers false.
 */
#include "platform/shell/ShellAppDelegate.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/shell/ShellViewController.h"

namespace {

// Returns false so each entry point reports the URL as not handled; plug-ins only hear of it.
bool announceOpenedUrl(const ShellAppDelegate* sender, nlohmann::json userInfo) {
    platform::NotificationCenter::defaultCenter().post(kPluginHandleOpenUrlNotification, sender, std::move(userInfo));
    return false;
}

}  // namespace

bool ShellAppDelegate::applicationDidFinishLaunchingWithOptions(ui::Application& application,
                                                                const nlohmann::json& /*launchOptions*/) {
    window_ = std::make_shared<ui::Window>(application.screenBounds());
    // A controller given earlier through setViewController is kept; a new one is made only when
    // none is set.
    if (!viewController_) viewController_ = std::make_shared<ShellViewController>();
    window_->setRootViewController(viewController_);
    window_->makeKeyAndVisible();
    return true;
}

bool ShellAppDelegate::applicationHandleOpenURL(ui::Application& /*application*/, const platform::Url& url) {
    // The user information holds only "url".
    return announceOpenedUrl(this, {{"url", url.absoluteString()}});
}

bool ShellAppDelegate::applicationOpenURLSourceApplicationAnnotation(ui::Application& /*application*/,
                                                                     const platform::Url& url,
                                                                     const std::string& sourceApplication,
                                                                     const nlohmann::json& annotation) {
    // The source application text and annotation go along unchanged, beside "url".
    return announceOpenedUrl(
        this, {{"url", url.absoluteString()}, {"sourceApplication", sourceApplication}, {"annotation", annotation}});
}

bool ShellAppDelegate::applicationOpenURLOptions(ui::Application& /*application*/, const platform::Url& url,
                                                 const nlohmann::json& options) {
    // The options go along unchanged under "options".
    return announceOpenedUrl(this, {{"url", url.absoluteString()}, {"options", options}});
}
