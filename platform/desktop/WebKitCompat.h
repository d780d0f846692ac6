#pragma once
// Every difference between WebKitGTK and GTK versions lives behind these few
// functions, so the rest of the desktop host is written once.
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>

namespace desktop::compat {

// One web context for the process. Its website data lives below the library
// and caches folders; its cookies are those of the process's cookie store
// (WebKitCookieSync).
WebKitWebContext* sharedWebContext();

WebKitWebView* newWebView(WebKitWebContext* context, WebKitUserContentManager* contentManager);

// Calls `onMessage` with the posted value of every message to the named
// handler; answers the signal handler's id for disconnecting.
gulong connectScriptMessageHandler(WebKitUserContentManager* manager, const char* name,
                                 void (*onMessage)(JSCValue* value, gpointer data), gpointer data);

using ScriptCompletion = std::function<void(std::optional<std::string> jsonValue)>;
// Runs the script in the page's world; the completion gets the value as JSON
// text ("null" for undefined), absent when the script threw or could not run.
void evaluateJavascript(WebKitWebView* view, const std::string& script, GCancellable* cancellable,
                        ScriptCompletion completion);

// Runs the script in the named script world, which the page's scripts cannot
// reach; nobody waits for its value.
void evaluateJavascriptInWorld(WebKitWebView* view, const std::string& script, const char* worldName);

}  // namespace desktop::compat
