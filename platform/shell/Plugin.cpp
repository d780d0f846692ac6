/*
 * Keeps what the shell attaches and runs actions by name from the table registerAction fills.
 */
#include "platform/shell/Plugin.h"

#include "platform/foundation/NotificationCenter.h"

Plugin::~Plugin() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

void Plugin::attach(std::shared_ptr<CommandDelegate> commandDelegate, std::weak_ptr<WebView> webView,
                    std::weak_ptr<ShellViewController> viewController) {
    commandDelegate_ = std::move(commandDelegate);
    webView_ = std::move(webView);
    viewController_ = std::move(viewController);
}

bool Plugin::performAction(const std::string& action, const PluginCommand& command) {
    auto found = actions_.find(action);
    if (found == actions_.end()) return false;
    // Keeps the plug-in alive until the action returns, even if its owner lets go meanwhile.
    auto keepAlive = weak_from_this().lock();
    found->second(command);
    return true;
}
