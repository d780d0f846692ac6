/*
 * A headless engine that runs each load to a committed document at once. Each load or allowed link
 * goes through commitDocument, which clears the old script, asks the delegate for the new one and
 * then reports the commit. Messages from the page reach the delegate as ScriptMessageText,
 * prefixed with the current document's bridge token.
 */
#include "platform/shell/ScriptedWebViewEngine.h"

#include "platform/shell/BridgeScript.h"
#include "platform/shell/ScriptMessageText.h"

void ScriptedWebViewEngine::loadRequest(const platform::UrlRequest& request) {
    loadedRequests_.push_back(request);
    commitDocument(request.url);
}

void ScriptedWebViewEngine::loadHtmlString(const std::string& html, const std::optional<platform::Url>& baseUrl) {
    loadedHtml_.push_back({html, baseUrl});
    // An HTML load with no base URL commits "about:blank".
    commitDocument(baseUrl ? baseUrl : platform::Url::fromString("about:blank"));
}

bool ScriptedWebViewEngine::navigate(const platform::Url& url) {
    // Refused only by a delegate; with no delegate every link commits.
    if (delegate() && !delegate()->engineShouldAllowNavigation(url)) return false;
    commitDocument(url);
    return true;
}

void ScriptedWebViewEngine::commitDocument(const std::optional<platform::Url>& url) {
    currentUrl_ = url;
    // Cleared first, so a document with no URL or no delegate never keeps the previous document's
    // script.
    documentScript_.reset();
    if (!delegate()) return;
    // Asked before the commit is reported, so the delegate has picked the document's script when
    // it hears of the commit.
    if (url) documentScript_ = delegate()->engineScriptForDocument(*url);
    delegate()->engineDidCommitDocument(url);
}

std::optional<std::string> ScriptedWebViewEngine::documentBridgeToken() const {
    return documentScript_ ? shell_bridge::tokenOfBridgeScript(*documentScript_) : std::nullopt;
}

bool ScriptedWebViewEngine::canLoadRequest(const platform::UrlRequest& request) const {
    // A test's rule overrides the delegate, even for a request with no URL.
    if (canLoadRule_) return canLoadRule_(request);
    if (!request.url) return false;
    return delegate() == nullptr || delegate()->engineShouldAllowNavigation(*request.url);
}

void ScriptedWebViewEngine::evaluateScript(const std::string& script,
                                           std::function<void(std::optional<std::string>)> completion) {
    evaluatedScripts_.push_back(script);
    // With no handler, every script's value is the JSON text "null".
    std::optional<std::string> value = scriptHandler_ ? scriptHandler_(script) : std::optional<std::string>("null");
    if (completion) completion(value);
}

void ScriptedWebViewEngine::finishLoad() {
    if (delegate()) delegate()->engineDidFinishLoad();
}

void ScriptedWebViewEngine::failLoad(const std::string& description) {
    if (delegate()) delegate()->engineDidFailLoad(description);
}

void ScriptedWebViewEngine::deliverBridgeMessage(const std::string& messageJson) {
    // With no bridge script the prefix is empty and the text goes out bare, as a page without the
    // bridge could post it.
    postScriptMessage(documentBridgeToken().value_or("") + messageJson);
}

void ScriptedWebViewEngine::postScriptMessage(std::string_view text) {
    // The message only views the caller's text, so it is valid just for the delegate call.
    ScriptMessageText message(text);
    if (delegate()) delegate()->engineDidReceiveScriptMessage(message);
}

void ScriptedWebViewEngine::callPlugin(const std::optional<std::string>& callbackId, const std::string& service,
                                       const std::string& action, const nlohmann::json& arguments) {
    // A four-element array, e.g. callPlugin("c1", "Toast", "show") gives ["c1","Toast","show",[]];
    // a missing callback id becomes null.
    nlohmann::json message = {callbackId ? nlohmann::json(*callbackId) : nlohmann::json(), service, action, arguments};
    deliverBridgeMessage(message.dump());
}
