/*
 * Wraps the WebKitGTK calls whose form differs between versions: the argument of the
 * script-message signal, and evaluate_javascript (2.40 and newer) against the older
 * run_javascript. Callers' callbacks cross into C through heap objects. There is one MessageTarget
 * per signal connection, freed when the handler is disconnected, and one ScriptCompletion per
 * evaluation, freed when the result arrives. The process's single web context is made on first
 * use.
 */
#include "platform/desktop/WebKitCompat.h"

#include "platform/foundation/Folders.h"

#include <memory>

namespace desktop::compat {
namespace {

// Pairs the caller's plain-function callback with its data, so the signal's own handler can first
// unwrap the JSC value.
struct MessageTarget {
    void (*onMessage)(JSCValue*, gpointer);
    gpointer data;
};

// The 4.x API hands a WebKitJavascriptResult to the signal; 6.0 hands the value.
void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* target = static_cast<MessageTarget*>(data);
    target->onMessage(webkit_javascript_result_get_js_value(result), target->data);
}

// Given as the closure's destroy notify, so each target lives exactly as long as its signal
// connection.
void deleteMessageTarget(gpointer data, GClosure*) { delete static_cast<MessageTarget*>(data); }

std::optional<std::string> jsonOfValue(JSCValue* value) {
    // Undefined is answered as the JSON text "null" up front. Any other value that cannot become
    // JSON gives an absent result. Indent 0 asks for compact JSON.
    if (jsc_value_is_undefined(value)) return "null";
    g_autofree gchar* json = jsc_value_to_json(value, 0);
    if (!json) return std::nullopt;
    return std::string(json);
}

void onScriptEvaluated(GObject* source, GAsyncResult* result, gpointer data) {
    // Takes back ownership of the completion that evaluateJavascript allocated, so it is freed on
    // every path, cancellation included.
    std::unique_ptr<ScriptCompletion> completion(static_cast<ScriptCompletion*>(data));
    GError* error = nullptr;
    std::optional<std::string> json;
#if WEBKIT_CHECK_VERSION(2, 40, 0)
    g_autoptr(JSCValue) value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    // A null value means the script threw or could not run; json then stays absent, and the
    // completion receives that.
    if (value) json = jsonOfValue(value);
#else
    WebKitJavascriptResult* jsResult = webkit_web_view_run_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (jsResult) {
        json = jsonOfValue(webkit_javascript_result_get_js_value(jsResult));
        // The older API's result is reference-counted and is released once its value has been
        // read.
        webkit_javascript_result_unref(jsResult);
    }
#endif
    // Cancelled: the engine is gone, and so may be what the completion refers to.
    bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_clear_error(&error);
    if (!cancelled) (*completion)(json);
}

WebKitWebContext* makeWebContext() {
    // Data and caches go into "WebKit" folders below the library and caches folders.
    // WebKitCookieSync keeps its cookie copy in the same data folder.
    std::string dataFolder = platform::joinPath(platform::folders::library(), "WebKit");
    std::string cacheFolder = platform::joinPath(platform::folders::caches(), "WebKit");
    g_autoptr(WebKitWebsiteDataManager) dataManager = webkit_website_data_manager_new(
        "base-data-directory", dataFolder.c_str(), "base-cache-directory", cacheFolder.c_str(), nullptr);
    return webkit_web_context_new_with_website_data_manager(dataManager);
}

}  // namespace

WebKitWebContext* sharedWebContext() {
    // A function-local static: built on the first call, never released, and shared for the rest of
    // the process.
    static WebKitWebContext* context = makeWebContext();
    return context;
}

WebKitWebView* newWebView(WebKitWebContext* context, WebKitUserContentManager* contentManager) {
    return WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                        contentManager, nullptr));
}

gulong connectScriptMessageHandler(WebKitUserContentManager* manager, const char* name,
                                   void (*onMessage)(JSCValue*, gpointer), gpointer data) {
    // The detailed signal name makes the handler hear only this name's messages; for example, the
    // name "bridge" gives "script-message-received::bridge".
    std::string signal = std::string("script-message-received::") + name;
    gulong id = g_signal_connect_data(manager, signal.c_str(), G_CALLBACK(onScriptMessage),
                                      new MessageTarget{onMessage, data}, deleteMessageTarget, GConnectFlags(0));
    // Registering makes the handler reachable from the page as
    // window.webkit.messageHandlers.<name>.
    webkit_user_content_manager_register_script_message_handler(manager, name);
    return id;
}

void evaluateJavascript(WebKitWebView* view, const std::string& script, GCancellable* cancellable,
                        ScriptCompletion completion) {
    // Without a completion nobody waits for the value: ask for none.
    GAsyncReadyCallback onDone = completion ? onScriptEvaluated : nullptr;
    // Ownership of the completion passes to onScriptEvaluated. When there is no completion,
    // nothing is allocated and there is no callback.
    auto* pending = completion ? new ScriptCompletion(std::move(completion)) : nullptr;
#if WEBKIT_CHECK_VERSION(2, 40, 0)
    // A null world runs the script in the page's own world, and the script's length is passed
    // explicitly.
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, cancellable, onDone, pending);
#else
    webkit_web_view_run_javascript(view, script.c_str(), cancellable, onDone, pending);
#endif
}

void evaluateJavascriptInWorld(WebKitWebView* view, const std::string& script, const char* worldName) {
#if WEBKIT_CHECK_VERSION(2, 40, 0)
    // No cancellable and no callback, so the result is dropped and the call cannot be cancelled.
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), worldName,
                                        nullptr, nullptr, nullptr, nullptr);
#else
    webkit_web_view_run_javascript_in_world(view, script.c_str(), worldName, nullptr, nullptr, nullptr);
#endif
}

}  // namespace desktop::compat
