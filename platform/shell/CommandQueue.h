#pragma once
// The stock command queue: runs page calls on their plug-ins, one at a time,
// in the order they arrive, on the main thread.
#include "platform/shell/PluginCommand.h"

#include <deque>

class ShellViewController;

class CommandQueue {
public:
    virtual ~CommandQueue() = default;

    void bindToViewController(ShellViewController& viewController);
    void unbindViewController(const ShellViewController& viewController);

    // Queues page calls and runs them unless a call is already running (a call
    // made inside another call's result runs after it).
    void enqueue(PluginCommand command);
    bool isExecuting() const { return executing_; }

    // Finds the plug-in and runs the action. False, with a log line, for a
    // missing service or action name, an unknown service or an unknown action.
    virtual bool executeCommand(const PluginCommand& command);

protected:
    ShellViewController* viewController() const { return viewController_; }

private:
    void drain();
    void executeGuarded(const PluginCommand& command);

    ShellViewController* viewController_ = nullptr;
    std::deque<PluginCommand> pending_;
    bool executing_ = false;
};
