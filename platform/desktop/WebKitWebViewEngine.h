#pragma once
// The web view engine of the desktop host: a WebKitGTK web view. Every
// navigation is put to the delegate's navigation rules (with no delegate, every
// address is allowed). Each top-frame document gets the script the delegate
// gives for it, injected before any page script; whatever a page posts to the
// "fendaro" message handler goes to the delegate unread.
#include "platform/desktop/WebKitScrollLock.h"
#include "platform/shell/WebViewEngine.h"

#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>

namespace desktop {

class WebKitCookieSync;

class WebKitWebViewEngine : public WebViewEngine {
public:
    WebKitWebViewEngine();
    ~WebKitWebViewEngine() override;
    WebKitWebViewEngine(const WebKitWebViewEngine&) = delete;
    WebKitWebViewEngine& operator=(const WebKitWebViewEngine&) = delete;

    void loadRequest(const platform::UrlRequest& request) override;
    void loadHtmlString(const std::string& html, const std::optional<platform::Url>& baseUrl) override;
    bool canLoadRequest(const platform::UrlRequest& request) const override;
    std::optional<platform::Url> url() const override;
    void reload() override;
    void evaluateScript(const std::string& script,
                        std::function<void(std::optional<std::string>)> completion = {}) override;
    void endEditing() override;
    void setScrollEnabled(bool enabled) override;

    GtkWidget* widget() const { return GTK_WIDGET(view_); }

private:
    static void onBridgeMessage(JSCValue* value, gpointer self);
    static gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
    static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static gboolean onLoadFailed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri, GError* error,
                                 gpointer self);
    static void onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                       gpointer self);

    // Runs `action` once the cookie store and WebKit agree, in the order asked,
    // so that loads carry the cookies of native answers and page calls find the
    // cookies of the page's answers in the store; never after the engine is gone.
    void afterCookiesSettle(std::function<void()> action);
    void receiveScriptMessage(JSCValue* value);
    bool decideNavigation(WebKitNavigationPolicyDecision* decision);
    bool allowsNavigation(const platform::Url& url) const;
    void prepareDocument(const std::string& uri);
    void documentCommitted();
    void removeDocumentScript();

    WebKitUserContentManager* contentManager_ = nullptr;
    WebKitWebView* view_ = nullptr;
    GCancellable* cancellable_ = nullptr;
    gulong bridgeHandlerId_ = 0;
    // The script prepared for the next top-frame document, until it commits.
    WebKitUserScript* documentScript_ = nullptr;
    std::unique_ptr<WebKitScrollLock> scrollLock_;
    WebKitCookieSync* cookieSync_ = nullptr;
    // Held page calls check it: the engine may be gone when they go on.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // The base address of the last HTML that the native side loaded itself: its
    // navigation is the host's own, not the page's.
    std::optional<std::string> nativeHtmlBase_;
    bool loadFailed_ = false;
};

}  // namespace desktop
