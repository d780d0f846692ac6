#include "platform/desktop/WebKitWebViewEngine.h"

#include "platform/desktop/BridgeScript.h"
#include "platform/desktop/WebKitCookieSync.h"
#include "platform/desktop/WebKitCompat.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextField.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace desktop {
namespace {

constexpr const char* kBridgeHandlerName = "fendaro";

constexpr const char* kBlurFocusedElement =
    "(function () { var e = document.activeElement; if (e && e !== document.body && e.blur) e.blur(); })();";

// Page addresses may carry tokens in their query; the log gets only the rest.
std::string withoutQuery(std::string_view url) {
    return std::string(url.substr(0, url.find_first_of("?#")));
}

std::optional<std::string> textOf(JSCValue* value) {
    if (!jsc_value_is_string(value)) return std::nullopt;
    gchar* chars = jsc_value_to_string(value);
    std::string text(chars);
    g_free(chars);
    return text;
}

// Compares in a time that does not depend on where the texts differ.
bool startsWithSecret(const std::string& text, const std::string& secret) {
    if (text.size() < secret.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < secret.size(); ++i) difference |= text[i] ^ secret[i];
    return difference == 0;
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
    : bridgeToken_(newBridgeToken()), contentManager_(webkit_user_content_manager_new()),
      cancellable_(g_cancellable_new()) {
    WebKitUserScript* bridge =
        webkit_user_script_new(bridgeScript(bridgeToken_).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(contentManager_, bridge);
    webkit_user_script_unref(bridge);
    bridgeHandlerId_ =
        compat::connectScriptMessageHandler(contentManager_, kBridgeHandlerName, &onBridgeMessage, this);

    cookieSync_ = &WebKitCookieSync::shared();
    view_ = compat::newWebView(compat::sharedWebContext(), contentManager_);
    g_object_ref_sink(view_);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(onDecidePolicy), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(onLoadChanged), this);
    g_signal_connect(view_, "load-failed", G_CALLBACK(onLoadFailed), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), this);
    scrollLock_ = std::make_unique<WebKitScrollLock>(view_, contentManager_);
}

WebKitWebViewEngine::~WebKitWebViewEngine() {
    g_cancellable_cancel(cancellable_);
    scrollLock_.reset();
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
    std::optional<std::string> base = baseUrl ? std::optional(baseUrl->absoluteString()) : std::nullopt;
    afterCookiesSettle(
        [this, html, base] { webkit_web_view_load_html(view_, html.c_str(), base ? base->c_str() : nullptr); });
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
    static_cast<WebKitWebViewEngine*>(self)->receiveBridgeMessage(value);
}

// The bridge script posts its token followed by the call's JSON text.
void WebKitWebViewEngine::receiveBridgeMessage(JSCValue* value) {
    std::optional<std::string> message = textOf(value);
    if (!message || !startsWithSecret(*message, bridgeToken_)) {
        platform::log("Refused a page call that did not come through the bridge script");
        return;
    }
    std::string payload = message->substr(bridgeToken_.size());
    if (payload.starts_with("{")) {
        receiveEditingNotice(payload);
        return;
    }
    // A page call that follows a cookie the page received goes on once the
    // native requests it may make carry that cookie.
    afterCookiesSettle([this, payload, page = url()] {
        if (delegate()) delegate()->engineDidReceiveBridgeMessage(payload, page);
    });
}

// The page's editable element took or gave up the focus: the keyboard comes up
// or goes down, unless a text field of the screen holds it.
void WebKitWebViewEngine::receiveEditingNotice(const std::string& payload) {
    nlohmann::json notice = nlohmann::json::parse(payload, nullptr, false);
    auto editing = notice.is_object() ? notice.find("editing") : notice.end();
    if (!notice.is_object() || editing == notice.end() || !editing->is_boolean()) {
        platform::log("Refused a page notice that is not about editing");
        return;
    }
    if (editing->get<bool>()) {
        ui::Keyboard::shared().show();
    } else if (!ui::TextField::currentFirstResponder()) {
        ui::Keyboard::shared().hide();
    }
}

gboolean WebKitWebViewEngine::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                             WebKitPolicyDecisionType type, gpointer self) {
    auto* engine = static_cast<WebKitWebViewEngine*>(self);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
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
    platform::log("Refused to load " + withoutQuery(uri));
    return false;
}

void WebKitWebViewEngine::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    auto* engine = static_cast<WebKitWebViewEngine*>(self);
    if (event == WEBKIT_LOAD_STARTED) engine->loadFailed_ = false;
    if (event != WEBKIT_LOAD_FINISHED || engine->loadFailed_) return;
    if (std::optional<platform::Url> page = engine->url())
        platform::log("Page loaded: " + withoutQuery(page->absoluteString()));
    if (engine->delegate()) engine->delegate()->engineDidFinishLoad();
}

gboolean WebKitWebViewEngine::onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                           gpointer self) {
    if (isInterruption(error)) return TRUE;
    auto* engine = static_cast<WebKitWebViewEngine*>(self);
    engine->loadFailed_ = true;
    platform::log("Failed to load " + withoutQuery(uri ? uri : "") + ": " + error->message);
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
