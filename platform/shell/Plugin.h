#pragma once
// The base of native plug-ins. The shell creates a plug-in, attaches its command
// delegate, web view and view controller, then calls onPluginStart once.
// Actions are found by name in the plug-in's action table.
#include "platform/shell/PluginCommand.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

class CommandDelegate;
class ShellViewController;
class WebView;

class Plugin : public std::enable_shared_from_this<Plugin> {
public:
    Plugin() = default;
    // Removes the plug-in from the default notification centre.
    virtual ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    virtual void onPluginStart() {}

    void attach(std::shared_ptr<CommandDelegate> commandDelegate, std::weak_ptr<WebView> webView,
                std::weak_ptr<ShellViewController> viewController);
    CommandDelegate* commandDelegate() const { return commandDelegate_.get(); }
    std::shared_ptr<WebView> webView() const { return webView_.lock(); }
    std::shared_ptr<ShellViewController> viewController() const { return viewController_.lock(); }

    bool hasAction(const std::string& action) const { return actions_.count(action) != 0; }
    // Runs the action with the command; false when there is no such action.
    bool performAction(const std::string& action, const PluginCommand& command);

protected:
    template <class Derived>
    void registerAction(const std::string& action, void (Derived::*method)(const PluginCommand&)) {
        actions_[action] = [this, method](const PluginCommand& command) {
            (static_cast<Derived*>(this)->*method)(command);
        };
    }

private:
    std::shared_ptr<CommandDelegate> commandDelegate_;
    std::weak_ptr<WebView> webView_;
    std::weak_ptr<ShellViewController> viewController_;
    std::map<std::string, std::function<void(const PluginCommand&)>> actions_;
};
