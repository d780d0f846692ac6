/*
 * Mirrors cookies between the process's CookieStore and WebKit's cookie manager. The constructor
 * writes the lasting cookies into the text file that WebKit uses as persistent storage, then
 * starts the first push. runNext then schedules every step. busy_ allows one step at a time, and a
 * push (pushWanted_, set by store changes from any thread) goes before a pull (pullWanted_, set by
 * WebKit's changed signal). When neither is wanted, the queued whenSettled actions run. agreed_
 * records what both sides last held, and each step works out differences against it.
 */
#include "platform/desktop/WebKitCookieSync.h"

#include "platform/desktop/WebKitCompat.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainQueue.h"

#include <filesystem>

#if !WEBKIT_CHECK_VERSION(2, 42, 0)
#error "The cookie store needs WebKitGTK 2.42 or newer (webkit_cookie_manager_get_all_cookies)"
#endif

namespace desktop {
namespace {

platform::Cookie cookieOf(SoupCookie* soup) {
    platform::Cookie cookie;
    cookie.name = soup_cookie_get_name(soup);
    cookie.value = soup_cookie_get_value(soup);
    cookie.domain = soup_cookie_get_domain(soup);
    cookie.path = soup_cookie_get_path(soup);
    cookie.secure = soup_cookie_get_secure(soup);
    cookie.httpOnly = soup_cookie_get_http_only(soup);
    // A soup cookie without an expiry date leaves expires as it was; one with a date stores it as
    // Unix seconds.
    if (GDateTime* expires = soup_cookie_get_expires(soup)) cookie.expires = g_date_time_to_unix(expires);
    return cookie;
}

SoupCookie* soupCookieOf(const platform::Cookie& cookie) {
    // A max-age of -1 makes a session cookie. A lasting cookie then gets its expiry from
    // cookie.expires, read as Unix seconds in UTC.
    SoupCookie* soup = soup_cookie_new(cookie.name.c_str(), cookie.value.c_str(), cookie.domain.c_str(),
                                       cookie.path.c_str(), -1);
    soup_cookie_set_secure(soup, cookie.secure);
    soup_cookie_set_http_only(soup, cookie.httpOnly);
    if (!cookie.isSession()) {
        GDateTime* expires = g_date_time_new_from_unix_utc(cookie.expires);
        soup_cookie_set_expires(soup, expires);
        g_date_time_unref(expires);
    }
    return soup;
}

std::map<std::string, platform::Cookie> byKey(const std::vector<platform::Cookie>& cookies) {
    std::map<std::string, platform::Cookie> map;
    // A later cookie with the same key overwrites an earlier one, so the map holds one cookie per
    // key.
    for (const auto& cookie : cookies) map[cookie.key()] = cookie;
    return map;
}

}  // namespace

WebKitCookieSync& WebKitCookieSync::shared() {
    // The object is allocated once and never deleted, so it outlives every GLib callback and the
    // store's change handler that point at it. The copy file goes to
    // library/WebKit/cookie-store-copy.txt.
    static WebKitCookieSync* sync = new WebKitCookieSync(
        webkit_website_data_manager_get_cookie_manager(
            webkit_web_context_get_website_data_manager(compat::sharedWebContext())),
        platform::CookieStore::current(),
        platform::joinPath(platform::joinPath(platform::folders::library(), "WebKit"), "cookie-store-copy.txt"));
    return *sync;
}

WebKitCookieSync::WebKitCookieSync(WebKitCookieManager* manager, platform::CookieStore& store,
                                   const std::string& webKitCopyPath)
    : manager_(manager), store_(store) {
    // The copy must exist before WebKit is pointed at it, so that it reads the store's lasting
    // cookies.
    writeWebKitCopy(webKitCopyPath);
    webkit_cookie_manager_set_persistent_storage(manager_, webKitCopyPath.c_str(),
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_TEXT);
    // The handler is never disconnected, which fits an object that lives for the process.
    g_signal_connect(manager_, "changed", G_CALLBACK(onWebKitChanged), this);
    // Lives as long as the process: the handler may run on any thread then.
    store_.setChangeHandler([this] {
        // Only the atomic flag is touched on the caller's thread. runNext is posted to the main
        // queue, so busy_, pullWanted_, agreed_ and waiting_ stay on the main thread.
        pushWanted_ = true;
        platform::mainqueue::post([this] { runNext(); });
    });
    // pushWanted_ starts true, so this first step pushes the session cookies, plus any lasting
    // cookie left out of the copy.
    runNext();
}

// WebKit reads its file when it starts and needs the lasting cookies before the
// first page loads; the session cookies follow in the first push.
void WebKitCookieSync::writeWebKitCopy(const std::string& path) {
    std::string text = "# Netscape HTTP Cookie File\n";
    for (const auto& cookie : store_.cookies()) {
        // Session cookies stay out of agreed_ here, so the first push adds them.
        if (cookie.isSession()) continue;
        // A cookie with no Netscape line also stays out of agreed_, so the first push adds it
        // directly.
        if (auto line = cookie.netscapeLine()) {
            text += *line + "\n";
            agreed_[cookie.key()] = cookie;
        }
    }
    std::error_code ignored;
    // A failure here is ignored; writeAtomically then fails and reports it.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    std::string error;
    if (!platform::files::writeAtomically(path, text, &error))
        platform::log("Cannot give the web view its cookies: " + error);
}

void WebKitCookieSync::whenSettled(std::function<void()> action) {
    // When idle, the action runs at once, on the caller's stack.
    if (isSettled()) {
        action();
        return;
    }
    waiting_.push_back(std::move(action));
}

void WebKitCookieSync::onWebKitChanged(WebKitCookieManager*, gpointer self) {
    auto* sync = static_cast<WebKitCookieSync*>(self);
    // If a step is under way, runNext returns at once and the pull waits until finishStep calls
    // runNext again.
    sync->pullWanted_ = true;
    sync->runNext();
}

void WebKitCookieSync::runNext() {
    if (busy_) return;
    // exchange reads and clears the flag in one step. A store change that arrives during this push
    // sets it again, so another push follows.
    if (pushWanted_.exchange(false)) {
        busy_ = true;
        push();
    } else if (pullWanted_) {
        pullWanted_ = false;
        busy_ = true;
        // Reads all of WebKit's cookies asynchronously; onCookiesRead continues the step.
        webkit_cookie_manager_get_all_cookies(manager_, nullptr, &WebKitCookieSync::onCookiesRead, this);
    } else {
        // The vector is swapped out first, so an action that queues another action does not change
        // the vector being walked.
        std::vector<std::function<void()>> ready;
        ready.swap(waiting_);
        for (auto& action : ready) action();
    }
}

// What the store holds and WebKit was last known to hold differently goes to
// WebKit; what the store no longer holds is deleted there.
void WebKitCookieSync::push() {
    CookieMap native = byKey(store_.cookies());
    std::vector<std::pair<SoupCookie*, bool>> writes;  // the cookie, and whether it is added
    for (const auto& [key, cookie] : native) {
        auto known = agreed_.find(key);
        // For example, if agreed_ holds a=1 and the store holds a=2, a=2 is added to WebKit and
        // replaces the old cookie.
        if (known == agreed_.end() || known->second != cookie) writes.emplace_back(soupCookieOf(cookie), true);
    }
    for (const auto& [key, cookie] : agreed_) {
        // The agreed version is sent for deletion, so WebKit is given the same name, domain and
        // path that it holds.
        if (!native.contains(key)) writes.emplace_back(soupCookieOf(cookie), false);
    }
    // The agreement is updated before the writes complete. A refused write is only logged, and the
    // agreement is not rolled back.
    agreed_ = std::move(native);
    // The counter is set to the full count before any write starts, so finishWrite cannot reach
    // zero early.
    writesUnderWay_ = static_cast<int>(writes.size());
    if (writes.empty()) {
        // With nothing to write the step ends at once, and the next step may start on this same
        // stack.
        finishStep();
        return;
    }
    for (auto [soup, added] : writes) {
        if (added) {
            webkit_cookie_manager_add_cookie(manager_, soup, nullptr, &WebKitCookieSync::onCookieAdded, this);
        } else {
            webkit_cookie_manager_delete_cookie(manager_, soup, nullptr, &WebKitCookieSync::onCookieDeleted, this);
        }
        soup_cookie_free(soup);
    }
}

void WebKitCookieSync::onCookieAdded(GObject* source, GAsyncResult* result, gpointer self) {
    GError* error = nullptr;
    webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, &error);
    static_cast<WebKitCookieSync*>(self)->finishWrite(error);
}

void WebKitCookieSync::onCookieDeleted(GObject* source, GAsyncResult* result, gpointer self) {
    GError* error = nullptr;
    webkit_cookie_manager_delete_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, &error);
    static_cast<WebKitCookieSync*>(self)->finishWrite(error);
}

void WebKitCookieSync::finishWrite(GError* error) {
    if (error) {
        platform::log(std::string("The web view refused a cookie change: ") + error->message);
        g_error_free(error);
    }
    // The last completion ends the step whether or not writes failed. With three writes, for
    // example, the third callback calls finishStep.
    if (--writesUnderWay_ == 0) finishStep();
}

void WebKitCookieSync::onCookiesRead(GObject* source, GAsyncResult* result, gpointer self) {
    auto* sync = static_cast<WebKitCookieSync*>(self);
    GError* error = nullptr;
    GList* list = webkit_cookie_manager_get_all_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, &error);
    // On a failed read the agreement stays as it was and the step ends. Nothing of this change is
    // pulled until WebKit reports another change.
    if (error) {
        platform::log(std::string("Cannot read the web view's cookies: ") + error->message);
        g_clear_error(&error);
        sync->finishStep();
        return;
    }
    CookieMap webKit;
    for (GList* item = list; item; item = item->next) {
        platform::Cookie cookie = cookieOf(static_cast<SoupCookie*>(item->data));
        webKit[cookie.key()] = cookie;
    }
    // The caller owns the list and each cookie in it; both are freed once converted.
    g_list_free_full(list, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
    sync->pull(webKit);
    sync->finishStep();
}

// What WebKit holds and differs from the last agreement goes to the store; what
// it no longer holds is deleted there. A cookie that the store's file cannot
// hold stays out of the agreement, so no push deletes it from WebKit.
void WebKitCookieSync::pull(const CookieMap& webKit) {
    CookieMap agreed;
    for (const auto& [key, cookie] : webKit) {
        auto known = agreed_.find(key);
        // A cookie unchanged since the agreement needs no write to the store. Otherwise a false
        // from setCookie means the store refused it.
        if ((known != agreed_.end() && known->second == cookie) || store_.setCookie(cookie)) {
            agreed[key] = cookie;
        } else {
            platform::log("A cookie of the web view cannot be kept: " + cookie.name);
        }
    }
    for (const auto& [key, cookie] : agreed_) {
        // A cookie in the agreement that WebKit no longer holds is deleted from the store.
        if (!webKit.contains(key)) store_.deleteCookie(cookie);
    }
    agreed_ = std::move(agreed);
}

void WebKitCookieSync::finishStep() {
    // busy_ is cleared before runNext, or runNext would return without starting the pending push
    // or pull or running the waiting actions.
    busy_ = false;
    runNext();
}

}  // namespace desktop
