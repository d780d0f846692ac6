/*
 * Delivers plug-in answers and scripts to the page of the bound view controller, and finds
 * resources and plug-ins. sendResult builds a nativeCallback call and tags it with the document
 * that made the command. evaluate runs a script at once while the bound queue executes on the main
 * thread, and otherwise posts it to the main queue with only a weak reference to the controller.
 * When an answer runs, it is dropped with a log line unless its document is still the bridged one.
 */
#include "platform/shell/CommandDelegate.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainQueue.h"
#include "platform/shell/BridgeJson.h"
#include "platform/shell/CommandQueue.h"
#include "platform/shell/ShellViewController.h"

#include <filesystem>

namespace {

// The call an answer is for: the document that made it, and its callback
// identifier for the log.
struct Recipient {
    std::uint64_t document;
    std::string callbackId;
};

// Asked when the script runs, not when it was made: the page may have gone
// in between.
bool reaches(const ShellViewController& controller, const Recipient& recipient) {
    if (controller.bridgedDocument() == recipient.document) return true;
    std::string line = "Answer to the page call ";
    shell_bridge::appendJsonString(line, recipient.callbackId);
    platform::log(line + " dropped: the page that made it has gone");
    return false;
}

void evaluateIn(ShellViewController& controller, const std::string& script, const std::optional<Recipient>& recipient) {
    if (recipient && !reaches(controller, *recipient)) return;
    if (auto engine = controller.webViewEngine()) engine->evaluateScript(script);
}

void evaluate(ShellViewController& controller, const CommandQueue* queue, const std::string& script,
              const std::optional<Recipient>& recipient) {
    // Any other caller, including one on another thread or outside a page call, goes through the
    // main queue.
    if (queue && queue->isExecuting() && platform::mainqueue::isMainThread()) {
        evaluateIn(controller, script, recipient);
        return;
    }
    // A controller destroyed before the posted task runs is skipped, not used.
    std::weak_ptr<ui::ViewController> weak = controller.weak_from_this();
    platform::mainqueue::post([weak, script, recipient] {
        if (auto alive = std::static_pointer_cast<ShellViewController>(weak.lock())) {
            evaluateIn(*alive, script, recipient);
        }
    });
}

}  // namespace

void CommandDelegate::bindToViewController(ShellViewController& viewController) {
    viewController_ = &viewController;
    // The queue is held weakly; once it is gone commandQueue() yields null and evaluate always
    // posts.
    commandQueue_ = viewController.commandQueue();
}

void CommandDelegate::unbindViewController(const ShellViewController& viewController) {
    // An unbind from a controller other than the bound one leaves the binding alone.
    if (viewController_ != &viewController) return;
    viewController_ = nullptr;
    commandQueue_.reset();
}

// Built in one text: a result may carry megabytes.
std::string CommandDelegate::callbackScript(const PluginResult& result, const std::string& callbackId) {
    std::string script = "fendaro.nativeCallback(";
    // Reserves only for a string message; other messages grow the script as they are appended.
    if (result.message.is_string())
        script.reserve(64 + callbackId.size() + result.message.get_ref<const std::string&>().size());
    shell_bridge::appendJsonString(script, callbackId);
    script += ',';
    // Example: id "cb1", status OK, message "hi", keepCallback false gives
    // nativeCallback("cb1",1,"hi",false).
    script += std::to_string(static_cast<int>(result.status));
    script += ',';
    shell_bridge::appendJson(script, result.message);
    script += result.keepCallback ? ",true)" : ",false)";
    return script;
}

void CommandDelegate::sendResult(const PluginResult& result, const PluginCommand& command) {
    if (!command.callbackId || !viewController_) return;
    evaluate(*viewController_, commandQueue().get(), callbackScript(result, *command.callbackId),
             Recipient{command.document, *command.callbackId});
}

void CommandDelegate::evaluateScript(const std::string& script) {
    if (viewController_) evaluate(*viewController_, commandQueue().get(), script, std::nullopt);
}

std::optional<std::string> CommandDelegate::resourcePath(const std::string& resource) {
    std::string path = platform::joinPath(platform::joinPath(platform::Bundle::main().resourcePath(), "www"), resource);
    std::error_code error;
    // The error_code overload does not throw; a failed query counts as missing.
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    return path;
}

std::shared_ptr<Plugin> CommandDelegate::pluginForService(const std::string& service) {
    if (!viewController_) return nullptr;
    return viewController_->getCommandInstance(service);
}
