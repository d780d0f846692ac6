#pragma once
// The shell's application delegate.
#include "platform/foundation/Url.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

class ShellViewController;

// Posted by the shell's own handling of an opened URL, for plug-ins; the user
// information holds "url" (the address as text) and whatever the entry point
// was given ("sourceApplication", "annotation", "options").
inline constexpr const char* kPluginHandleOpenUrlNotification = "PluginHandleOpenURLNotification";

class ShellAppDelegate : public std::enable_shared_from_this<ShellAppDelegate> {
public:
    virtual ~ShellAppDelegate() = default;

    // Makes a window over the screen's bounds with the view controller as root
    // (a stock one only when none was set), makes it key and visible; true.
    virtual bool applicationDidFinishLaunchingWithOptions(ui::Application& application,
                                                          const nlohmann::json& launchOptions);

    // The three URL entry points; the shell's own handling announces the URL to
    // every plug-in and answers false.
    virtual bool applicationHandleOpenURL(ui::Application& application, const platform::Url& url);
    virtual bool applicationOpenURLSourceApplicationAnnotation(ui::Application& application,
                                                               const platform::Url& url,
                                                               const std::string& sourceApplication,
                                                               const nlohmann::json& annotation);
    virtual bool applicationOpenURLOptions(ui::Application& application, const platform::Url& url,
                                           const nlohmann::json& options);

    std::shared_ptr<ui::Window> window() const { return window_; }
    std::shared_ptr<ShellViewController> viewController() const { return viewController_; }
    void setViewController(std::shared_ptr<ShellViewController> controller) {
        viewController_ = std::move(controller);
    }

private:
    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<ShellViewController> viewController_;
};
