#pragma once
// What the shell needs of a web view engine: WebKitGTK in the desktop host,
// a scripted engine in tests.
#include "platform/foundation/Url.h"
#include "platform/foundation/UrlLoading.h"
#include "platform/shell/ScriptMessage.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class WebViewEngineDelegate {
public:
    virtual ~WebViewEngineDelegate() = default;
    // Asked once for every top-frame document before it commits at `url` (the
    // address after redirects; a history move makes a new document too): the
    // script to run in it before any script of the page, or none.
    virtual std::optional<std::string> engineScriptForDocument(const platform::Url& /*url*/) { return std::nullopt; }
    // A new top-frame document committed at `url`.
    virtual void engineDidCommitDocument(const std::optional<platform::Url>& /*url*/) {}
    // What a script of the page (of any frame) posted to the bridge channel,
    // as it was posted; the engine reads nothing of it.
    virtual void engineDidReceiveScriptMessage(ScriptMessage& message) = 0;
    virtual void engineDidFinishLoad() {}
    // A load that failed. A load cancelled because another one replaced it is
    // no failure and is not reported.
    virtual void engineDidFailLoad(const std::string& /*description*/) {}
    // Asked before the engine loads an address or follows a navigation of the
    // top frame: the shell's navigation rules.
    virtual bool engineShouldAllowNavigation(const platform::Url& /*url*/) { return true; }
};

class WebViewEngine {
public:
    virtual ~WebViewEngine() = default;

    void setDelegate(WebViewEngineDelegate* delegate) { delegate_ = delegate; }

    virtual void loadRequest(const platform::UrlRequest& request) = 0;
    virtual void loadHtmlString(const std::string& html, const std::optional<platform::Url>& baseUrl) = 0;
    virtual bool canLoadRequest(const platform::UrlRequest& request) const = 0;
    virtual std::optional<platform::Url> url() const = 0;
    virtual void reload() = 0;
    // The completion gets the script's value as JSON text, absent on failure.
    virtual void evaluateScript(const std::string& script,
                                std::function<void(std::optional<std::string>)> completion = {}) = 0;
    // Whatever element of the page holds the input focus gives it up.
    virtual void endEditing() = 0;
    // Off: the page is held at its origin, against the user's scrolling and the
    // page's own, until scrolling is on again; also across loads.
    virtual void setScrollEnabled(bool enabled) = 0;

protected:
    WebViewEngineDelegate* delegate() const { return delegate_; }

private:
    WebViewEngineDelegate* delegate_ = nullptr;
};
