/*
 * Runs page calls one at a time on the bound controller's plug-ins. enqueue appends and, unless a
 * drain is under way, drains until empty, so a call enqueued from inside an action runs after that
 * action returns. Each command goes through executeGuarded, which logs and swallows standard
 * exceptions so later calls still run.
 */
#include "platform/shell/CommandQueue.h"

#include "platform/foundation/JsonQuoting.h"
#include "platform/foundation/Log.h"
#include "platform/shell/Plugin.h"
#include "platform/shell/ShellViewController.h"

#include <exception>

using platform::jsonQuoted;

void CommandQueue::bindToViewController(ShellViewController& viewController) { viewController_ = &viewController; }

void CommandQueue::unbindViewController(const ShellViewController& viewController) {
    if (viewController_ == &viewController) viewController_ = nullptr;
}

void CommandQueue::enqueue(PluginCommand command) {
    pending_.push_back(std::move(command));
    // During a drain only the append happens; executing_ stays true until the deque is empty.
    if (!executing_) drain();
}

void CommandQueue::drain() {
    executing_ = true;
    while (!pending_.empty()) {
        // Moved out and popped before running, so an action that enqueues more does not touch its
        // own entry.
        PluginCommand command = std::move(pending_.front());
        pending_.pop_front();
        executeGuarded(command);
    }
    executing_ = false;
}

// A page can send arguments of any shape; an action that trips over them must
// not take the application down or stall the calls queued behind it.
void CommandQueue::executeGuarded(const PluginCommand& command) {
    try {
        executeCommand(command);
    } catch (const std::exception& error) {
        platform::log("Page call " + jsonQuoted(command.service) + "." + jsonQuoted(command.action) +
                      " failed: " + error.what());
    }
}

bool CommandQueue::executeCommand(const PluginCommand& command) {
    if (command.service.empty() || command.action.empty()) {
        platform::log("Page call refused: it names no service or no action");
        return false;
    }
    // Without a bound controller or delegate the lookup yields null and the call is refused as an
    // unknown service.
    auto delegate = viewController_ ? viewController_->commandDelegate() : nullptr;
    auto plugin = delegate ? delegate->pluginForService(command.service) : nullptr;
    if (!plugin) {
        platform::log("Page call refused: no plug-in serves the service " + jsonQuoted(command.service));
        return false;
    }
    if (!plugin->hasAction(command.action)) {
        platform::log("Page call refused: the plug-in for " + jsonQuoted(command.service) + " has no action " +
                      jsonQuoted(command.action));
        return false;
    }
    return plugin->performAction(command.action, command);
}
