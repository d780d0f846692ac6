#include "platform/desktop/WebKitWebViewEngine.h"

#include "platform/desktop/JscScriptMessage.h"
#include "platform/desktop/WebKitCookieSync.h"
#include "platform/desktop/WebKitCompat.h"
#include "platform/foundation/Log.h"

namespace desktop {
namespace {

constexpr const char* kBridgeHandlerName = "fendaro";

constexpr const char* kBlurFocusedElement =
    "(function () { var e = document.activeElement; if (e && e !== document.body && e.blur) e.blur(); })();";

// Page addresses may carry tokens in their query and a password in their user
// information; the log gets only the rest.
std::string forLog(const std::string& uri) {
    const std::optional<platform::Url> url = platform::Url::fromBrowserString(uri);
    const std::optional<std::string> shown = url ? url->loggableString() : std::nullopt;
    return shown.value_or("an address that cannot be read");
}

// A stale request cancelled by a newer load, or a response handed to a download,
// is no failure of the page.
bool isInterruption(const GError* error) {
    return g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
           g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
           g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD);
}

}  // namespace

WebKitWebViewEngine::WebKitWebViewEngine()
    : contentManager_(webkit_user_content_manager_new()), cancellable_(g_cancellable_new()) {
    bridgeHandlerId_ =
        compat::connectScriptMessageHandler(contentManager_, kBridgeHandlerName, &onBridgeMessage, this);

    cookieSync_ = &WebKitCookieSync::shared();
    view_ = compat::newWebView(compat::sharedWebContext(), contentManager_);
    g_object_ref_sink(view_);
    // A document brought back from the page cache would skip the delegate's
    // say before it commits: every history move loads its page anew.
    webkit_settings_set_enable_page_cache(webkit_web_view_get_settings(view_), FALSE);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(onDecidePolicy), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(onLoadChanged), this);
    g_signal_connect(view_, "load-failed", G_CALLBACK(onLoadFailed), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), this);
    scrollLock_ = std::make_unique<WebKitScrollLock>(view_, contentManager_);
}

WebKitWebViewEngine::~WebKitWebViewEngine() {
    g_cancellable_cancel(cancellable_);
    scrollLock_.reset();
    removeDocumentScript();
    g_signal_handlers_disconnect_by_data(view_, this);
    g_signal_handler_disconnect(contentManager_, bridgeHandlerId_);
    webkit_user_content_manager_unregister_script_message_handler(contentManager_, kBridgeHandlerName);
    if (GtkWidget* parent = gtk_widget_get_parent(widget())) gtk_container_remove(GTK_CONTAINER(parent), widget());
    g_object_unref(view_);
    g_object_unref(contentManager_);
    g_object_unref(cancellable_);
}

void WebKitWebViewEngine::loadRequest(const platform::UrlRequest& request) {
    if (!request.url) {
        platform::log("Refused to load a request without a valid URL");
        return;
    }
    WebKitURIRequest* uriRequest = webkit_uri_request_new(request.url->absoluteString().c_str());
    if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(uriRequest)) {
        for (const auto& [name, value] : request.headers)
            soup_message_headers_replace(headers, name.c_str(), value.c_str());
    }
    nativeHtmlBase_.reset();
    std::shared_ptr<WebKitURIRequest> held(uriRequest, g_object_unref);
    afterCookiesSettle([this, held] { webkit_web_view_load_request(view_, held.get()); });
}

void WebKitWebViewEngine::afterCookiesSettle(std::function<void()> action) {
    cookieSync_->whenSettled([alive = std::weak_ptr<bool>(alive_), action = std::move(action)] {
        if (!alive.expired()) action();
    });
}

void WebKitWebViewEngine::loadHtmlString(const std::string& html, const std::optional<platform::Url>& baseUrl) {
    nativeHtmlBase_ = baseUrl ? baseUrl->absoluteString() : std::string("about:blank");
    // HTML given by the host gets no response decision: its document is prepared here.
    afterCookiesSettle([this, html, document = *nativeHtmlBase_, hasBase = baseUrl.has_value()] {
        prepareDocument(document);
        webkit_web_view_load_html(view_, html.c_str(), hasBase ? document.c_str() : nullptr);
    });
}

bool WebKitWebViewEngine::canLoadRequest(const platform::UrlRequest& request) const {
    return request.url && allowsNavigation(*request.url);
}

bool WebKitWebViewEngine::allowsNavigation(const platform::Url& url) const {
    // The shell's rules are not const; asking them changes nothing.
    return !delegate() || delegate()->engineShouldAllowNavigation(url);
}

std::optional<platform::Url> WebKitWebViewEngine::url() const {
    const gchar* uri = webkit_web_view_get_uri(view_);
    return uri ? platform::Url::fromBrowserString(uri) : std::nullopt;
}

void WebKitWebViewEngine::reload() {
    afterCookiesSettle([this] { webkit_web_view_reload(view_); });
}

void WebKitWebViewEngine::evaluateScript(const std::string& script,
                                         std::function<void(std::optional<std::string>)> completion) {
    compat::evaluateJavascript(view_, script, cancellable_, std::move(completion));
}

void WebKitWebViewEngine::endEditing() { evaluateScript(kBlurFocusedElement); }

void WebKitWebViewEngine::setScrollEnabled(bool enabled) { scrollLock_->setLocked(!enabled); }

void WebKitWebViewEngine::onBridgeMessage(JSCValue* value, gpointer self) {
    static_cast<WebKitWebViewEngine*>(self)->receiveScriptMessage(value);
}

// Handed on unread: whether it counts, and how much of it is read, is the
// shell's to say. Nothing is copied here, not even while it waits.
void WebKitWebViewEngine::receiveScriptMessage(JSCValue* value) {
    // A page call that follows a cookie the page received goes on once the
    // native requests it may make carry that cookie. Mostly nothing is under
    // way: then the message goes on at once.
    if (cookieSync_->isSettled()) {
        JscScriptMessage message(value);
        if (delegate()) delegate()->engineDidReceiveScriptMessage(message);
        return;
    }
    afterCookiesSettle([this, message = std::make_shared<JscScriptMessage>(value)] {
        if (delegate()) delegate()->engineDidReceiveScriptMessage(*message);
    });
}

// The script goes into the next document the top frame creates, and only into
// that one: committing takes it out again.
void WebKitWebViewEngine::prepareDocument(const std::string& uri) {
    removeDocumentScript();
    std::optional<platform::Url> url = platform::Url::fromBrowserString(uri);
    std::optional<std::string> script = url && delegate() ? delegate()->engineScriptForDocument(*url) : std::nullopt;
    if (!script) return;
    WebKitUserScript* userScript =
        webkit_user_script_new(script->c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(contentManager_, userScript);
    documentScript_ = userScript;
}

// Only the document's own script goes: the scroll lock's scripts stay.
void WebKitWebViewEngine::removeDocumentScript() {
    if (!documentScript_) return;
    webkit_user_content_manager_remove_script(contentManager_, documentScript_);
    webkit_user_script_unref(documentScript_);
    documentScript_ = nullptr;
}

void WebKitWebViewEngine::documentCommitted() {
    removeDocumentScript();
    if (delegate()) delegate()->engineDidCommitDocument(url());
}

gboolean WebKitWebViewEngine::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                             WebKitPolicyDecisionType type, gpointer self) {
    auto* engine = static_cast<WebKitWebViewEngine*>(self);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        // The last say before the top frame's document commits, with its
        // address after every redirect. A response that is not shown makes no
        // document: nothing may wait for the next one.
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
        if (webkit_response_policy_decision_is_mime_type_supported(response)) {
            engine->prepareDocument(webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response)));
        } else {
            engine->removeDocumentScript();
        }
        return FALSE;
    }
    bool allowed = type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
                   engine->decideNavigation(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    if (allowed) {
        webkit_policy_decision_use(decision);
    } else {
        webkit_policy_decision_ignore(decision);
    }
    return TRUE;
}

bool WebKitWebViewEngine::decideNavigation(WebKitNavigationPolicyDecision* decision) {
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(decision);
    std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri == "about:blank" || uri == "about:srcdoc") return true;
    if (nativeHtmlBase_ && uri == *nativeHtmlBase_) return true;
    std::optional<platform::Url> url = platform::Url::fromBrowserString(uri);
    if (url && allowsNavigation(*url)) return true;
    platform::log("Refused to load " + forLog(uri));
    return false;
}

void WebKitWebViewEngine::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    auto* engine = static_cast<WebKitWebViewEngine*>(self);
    if (event == WEBKIT_LOAD_STARTED) engine->loadFailed_ = false;
    if (event == WEBKIT_LOAD_COMMITTED) engine->documentCommitted();
    if (event != WEBKIT_LOAD_FINISHED || engine->loadFailed_) return;
    if (std::optional<platform::Url> page = engine->url())
        platform::log("Page loaded: " + forLog(page->absoluteString()));
    if (engine->delegate()) engine->delegate()->engineDidFinishLoad();
}

gboolean WebKitWebViewEngine::onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                           gpointer self) {
    if (isInterruption(error)) return TRUE;
    auto* engine = static_cast<WebKitWebViewEngine*>(self);
    engine->loadFailed_ = true;
    engine->removeDocumentScript();
    platform::log("Failed to load " + forLog(uri ? uri : "") + ": " + error->message);
    if (engine->delegate()) engine->delegate()->engineDidFailLoad(error->message);
    return TRUE;
}

void WebKitWebViewEngine::onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                                 gpointer) {
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    platform::log("The web content process ended; reloading the page");
    webkit_web_view_reload(view);
}

}  // namespace desktop
