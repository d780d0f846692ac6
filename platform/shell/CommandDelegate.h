#pragma once
// The stock command delegate: the shell's services for plug-ins.
#include "platform/shell/PluginCommand.h"
#include "platform/shell/PluginResult.h"

#include <memory>
#include <optional>
#include <string>

class CommandQueue;
class Plugin;
class ShellViewController;

class CommandDelegate {
public:
    virtual ~CommandDelegate() = default;

    // Takes the controller and the command queue it holds at this moment.
    void bindToViewController(ShellViewController& viewController);
    // The controller is going away: later scripts reach no page.
    void unbindViewController(const ShellViewController& viewController);

    // Answers `command` in the document that made it: never in another one,
    // whatever page is shown by then (a page that has gone gets nothing, with
    // one log line). A command without a callback identifier gets no answer.
    virtual void sendResult(const PluginResult& result, const PluginCommand& command);
    // Runs in the page shown, whichever that is: for page-wide events. Runs
    // at once while the queue executes a page call on the main thread,
    // otherwise later on the main queue; so does an answer.
    virtual void evaluateScript(const std::string& script);
    // A file of the packaged www: path relative to it; absent when missing.
    virtual std::optional<std::string> resourcePath(const std::string& resource);
    // Case-insensitive service name; creates the plug-in on first use.
    virtual std::shared_ptr<Plugin> pluginForService(const std::string& service);

    // The script that hands a result to the page's callback.
    static std::string callbackScript(const PluginResult& result, const std::string& callbackId);

protected:
    ShellViewController* viewController() const { return viewController_; }
    std::shared_ptr<CommandQueue> commandQueue() const { return commandQueue_.lock(); }

private:
    ShellViewController* viewController_ = nullptr;
    std::weak_ptr<CommandQueue> commandQueue_;
};
