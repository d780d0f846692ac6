#include "platform/shell/CommandDelegate.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/MainQueue.h"
#include "platform/shell/BridgeJson.h"
#include "platform/shell/CommandQueue.h"
#include "platform/shell/ShellViewController.h"

#include <filesystem>

namespace {

void evaluateIn(ShellViewController& controller, const std::string& script) {
    if (auto engine = controller.webViewEngine()) engine->evaluateScript(script);
}

}  // namespace

void CommandDelegate::bindToViewController(ShellViewController& viewController) {
    viewController_ = &viewController;
    commandQueue_ = viewController.commandQueue();
}

void CommandDelegate::unbindViewController(const ShellViewController& viewController) {
    if (viewController_ != &viewController) return;
    viewController_ = nullptr;
    commandQueue_.reset();
}

// Built in one text: a result may carry megabytes.
std::string CommandDelegate::callbackScript(const PluginResult& result, const std::string& callbackId) {
    std::string script = "fendaro.nativeCallback(";
    if (result.message.is_string())
        script.reserve(64 + callbackId.size() + result.message.get_ref<const std::string&>().size());
    shell_bridge::appendJsonString(script, callbackId);
    script += ',';
    script += std::to_string(static_cast<int>(result.status));
    script += ',';
    shell_bridge::appendJson(script, result.message);
    script += result.keepCallback ? ",true)" : ",false)";
    return script;
}

void CommandDelegate::sendResult(const PluginResult& result, const std::optional<std::string>& callbackId) {
    if (!callbackId) return;
    evaluateScript(callbackScript(result, *callbackId));
}

void CommandDelegate::evaluateScript(const std::string& script) {
    if (!viewController_) return;
    auto queue = commandQueue();
    if (queue && queue->isExecuting() && platform::mainqueue::isMainThread()) {
        evaluateIn(*viewController_, script);
        return;
    }
    std::weak_ptr<ui::ViewController> controller = viewController_->weak_from_this();
    platform::mainqueue::post([controller, script] {
        if (auto alive = std::static_pointer_cast<ShellViewController>(controller.lock())) {
            evaluateIn(*alive, script);
        }
    });
}

std::optional<std::string> CommandDelegate::resourcePath(const std::string& resource) {
    std::string path = platform::joinPath(platform::joinPath(platform::Bundle::main().resourcePath(), "www"), resource);
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    return path;
}

std::shared_ptr<Plugin> CommandDelegate::pluginForService(const std::string& service) {
    if (!viewController_) return nullptr;
    return viewController_->getCommandInstance(service);
}
