#pragma once
// A headless web view engine for tests: it records what the shell asks of it
// and lets a test play the page's part (finish or fail a load, answer a script,
// follow a link, make a page call). Every load commits a new document at once,
// with the script the delegate gives for it; the page's messages carry the
// token of that script, as the bridge script's do.
#include "platform/shell/WebViewEngine.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class ScriptedWebViewEngine : public WebViewEngine {
public:
    struct HtmlLoad {
        std::string html;
        std::optional<platform::Url> baseUrl;
    };
    using CanLoadRule = std::function<bool(const platform::UrlRequest&)>;
    // Sees each evaluated script; its answer is the script's value (JSON text).
    using ScriptHandler = std::function<std::optional<std::string>(const std::string& script)>;

    // Without a rule, the shell's navigation rules decide (every address when
    // there is no delegate).
    void setCanLoadRule(CanLoadRule rule) { canLoadRule_ = std::move(rule); }
    void setScriptHandler(ScriptHandler handler) { scriptHandler_ = std::move(handler); }

    void loadRequest(const platform::UrlRequest& request) override;
    void loadHtmlString(const std::string& html, const std::optional<platform::Url>& baseUrl) override;
    bool canLoadRequest(const platform::UrlRequest& request) const override;
    std::optional<platform::Url> url() const override { return currentUrl_; }
    void reload() override { ++reloadCount_; }
    void evaluateScript(const std::string& script,
                        std::function<void(std::optional<std::string>)> completion = {}) override;
    void endEditing() override { ++endEditingCount_; }
    void setScrollEnabled(bool enabled) override { scrollEnabled_ = enabled; }

    const std::vector<platform::UrlRequest>& loadedRequests() const { return loadedRequests_; }
    const std::vector<HtmlLoad>& loadedHtml() const { return loadedHtml_; }
    const std::vector<std::string>& evaluatedScripts() const { return evaluatedScripts_; }
    int reloadCount() const { return reloadCount_; }
    int endEditingCount() const { return endEditingCount_; }
    bool isScrollEnabled() const { return scrollEnabled_; }

    // The page's side.
    void finishLoad();
    void failLoad(const std::string& description);
    // The page follows a link: the shell's navigation rules decide, as for
    // loadRequest. False when refused.
    bool navigate(const platform::Url& url);
    // The script the current document got, none when it got none.
    const std::optional<std::string>& documentScript() const { return documentScript_; }
    // The token of the current document's bridge script, none without one.
    std::optional<std::string> documentBridgeToken() const;
    // A message as the bridge script posts it: the document's token (none
    // without the bridge) followed by the text.
    void deliverBridgeMessage(const std::string& messageJson);
    // Any text posted to the bridge channel, as any frame of the page can.
    void postScriptMessage(std::string_view text);
    void callPlugin(const std::optional<std::string>& callbackId, const std::string& service, const std::string& action,
                    const nlohmann::json& arguments = nlohmann::json::array());

private:
    void commitDocument(const std::optional<platform::Url>& url);

    CanLoadRule canLoadRule_;
    ScriptHandler scriptHandler_;
    std::optional<platform::Url> currentUrl_;
    std::optional<std::string> documentScript_;
    std::vector<platform::UrlRequest> loadedRequests_;
    std::vector<HtmlLoad> loadedHtml_;
    std::vector<std::string> evaluatedScripts_;
    int reloadCount_ = 0;
    int endEditingCount_ = 0;
    bool scrollEnabled_ = true;
};
