#pragma once
// Keeps WebKit's cookies in step with the process's cookie store, the store of
// record, so that pages and native requests see one store.
//
// At start WebKit reads a copy of the store's lasting cookies, written just
// before, and gets its session cookies pushed. Afterwards, on the main thread:
// - an answer to a native request (main-thread GET or worker-thread download)
//   that changes the store has the change pushed into WebKit;
// - WebKit's "changed" signal pulls all of WebKit's cookies, and what differs
//   from what both sides last agreed on is written into the store (and its file).
// One push or pull runs at a time; a change reported during one is handled after
// it. The native side never waits for WebKit.
#include "platform/foundation/CookieStore.h"

#include <webkit2/webkit2.h>

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace desktop {

class WebKitCookieSync {
public:
    // The one of the shared web context, started with the first call.
    static WebKitCookieSync& shared();

    WebKitCookieSync(WebKitCookieManager* manager, platform::CookieStore& store, const std::string& webKitCopyPath);
    WebKitCookieSync(const WebKitCookieSync&) = delete;
    WebKitCookieSync& operator=(const WebKitCookieSync&) = delete;

    // Runs `action` once every change that either side has reported so far has
    // reached the other; at once when nothing is under way.
    void whenSettled(std::function<void()> action);
    // Whether nothing is under way: whenSettled would run its action at once.
    bool isSettled() const { return !busy_ && !pushWanted_ && !pullWanted_; }

private:
    using CookieMap = std::map<std::string, platform::Cookie>;

    static void onWebKitChanged(WebKitCookieManager* manager, gpointer self);
    static void onCookieAdded(GObject* source, GAsyncResult* result, gpointer self);
    static void onCookieDeleted(GObject* source, GAsyncResult* result, gpointer self);
    static void onCookiesRead(GObject* source, GAsyncResult* result, gpointer self);

    void writeWebKitCopy(const std::string& path);
    void runNext();
    void push();
    void pull(const CookieMap& webKit);
    void finishWrite(GError* error);
    void finishStep();

    WebKitCookieManager* manager_;
    platform::CookieStore& store_;
    // What both sides held when they last agreed.
    CookieMap agreed_;
    bool busy_ = false;
    // Set on the thread of the request that changed the store.
    std::atomic<bool> pushWanted_ = true;
    bool pullWanted_ = false;
    int writesUnderWay_ = 0;
    std::vector<std::function<void()>> waiting_;
};

}  // namespace desktop
