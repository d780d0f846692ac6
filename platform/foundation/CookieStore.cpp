/*
 * Backs the cookie store with a libcurl share, so every attached handle uses one jar, and the
 * share's lock callbacks guard it with a single recursive mutex. Cookies are converted to and from
 * lines of the Netscape file. Writes go through a short-lived handle that feeds one line via
 * CURLOPT_COOKIELIST. lastSeen_ holds the latest snapshot of the jar, so an attachment can detect
 * changes after its transfer and call the change handler. current keeps one store per file path
 * and initialises libcurl once per process.
 */
#include "platform/foundation/CookieStore.h"

#include "platform/foundation/Folders.h"

#include <curl/curl.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>

namespace platform {

namespace {

// libcurl's file format marks an HttpOnly cookie by putting this prefix in front of the domain
// field.
constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";

// libcurl keeps a replaced cookie's expired successor until it next sweeps;
// a date long past marks a cookie as deleted.
constexpr std::int64_t kLongAgo = 1;

using Handle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

bool isPlainField(const std::string& field) {
    return std::none_of(field.begin(), field.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n' || c == '\0'; });
}

// Splits at no more than six tabs, so the value, the seventh field, may itself hold tabs. For
// example, "d\tTRUE\t/\tFALSE\t0\tn\tv\tw" gives seven fields, the last being "v\tw".
std::vector<std::string> tabFields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (fields.size() < 6) {
        std::size_t tab = line.find('\t', start);
        if (tab == std::string::npos) break;
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    fields.push_back(line.substr(start));
    return fields;
}

}  // namespace

std::string Cookie::key() const { return name + '\t' + domain + '\t' + path; }

std::optional<std::string> Cookie::netscapeLine() const {
    if (domain.empty() || !isPlainField(name) || !isPlainField(value) || !isPlainField(domain) ||
        !isPlainField(path) || domain.starts_with('#'))
        return std::nullopt;
    bool domainWide = domain.starts_with('.');
    return (httpOnly ? std::string(kHttpOnlyPrefix) : std::string()) + domain + '\t' + (domainWide ? "TRUE" : "FALSE") +
           '\t' + path + '\t' + (secure ? "TRUE" : "FALSE") + '\t' + std::to_string(expires) + '\t' + name + '\t' +
           value;
}

std::optional<Cookie> Cookie::fromNetscapeLine(const std::string& line) {
    Cookie cookie;
    std::string rest = line;
    if (rest.starts_with(kHttpOnlyPrefix)) {
        cookie.httpOnly = true;
        rest.erase(0, kHttpOnlyPrefix.size());
    }
    std::vector<std::string> fields = tabFields(rest);
    // Needs exactly seven fields and a domain. A TRUE subdomain flag is folded into a leading dot,
    // so the domain alone carries the rule.
    if (fields.size() != 7 || fields[0].empty()) return std::nullopt;
    cookie.domain = fields[0];
    if (fields[1] == "TRUE" && !cookie.domain.starts_with('.')) cookie.domain.insert(0, ".");
    cookie.path = fields[2];
    cookie.secure = fields[3] == "TRUE";
    try {
        cookie.expires = std::stoll(fields[4]);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    cookie.name = fields[5];
    cookie.value = fields[6];
    return cookie;
}

CookieStore& CookieStore::current() {
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<CookieStore>> stores;
    std::lock_guard guard(mutex);
    // Keyed by the current path, so a change of library folder gets a fresh store. Earlier stores
    // live until the process exits.
    auto& store = stores[cookieStorePath()];
    if (!store) store = std::make_unique<CookieStore>(cookieStorePath());
    return *store;
}

struct CookieStore::ShareLocking {
    // Every kind of share data and access mode takes the same mutex.
    static void lock(CURL*, curl_lock_data, curl_lock_access, void* self) {
        static_cast<CookieStore*>(self)->jarMutex_.lock();
    }
    static void unlock(CURL*, curl_lock_data, void* self) { static_cast<CookieStore*>(self)->jarMutex_.unlock(); }
};

// The file is read once, here, without the session cookies of an earlier
// launch; afterwards the jar in memory is the truth and is written back.
CookieStore::CookieStore(std::string path) : path_(std::move(path)), share_(curl_share_init()) {
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &ShareLocking::lock);
    curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &ShareLocking::unlock);
    curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
    Handle loader(newHandle(), &curl_easy_cleanup);
    if (!loader) return;
    curl_easy_setopt(loader.get(), CURLOPT_COOKIEFILE, path_.c_str());
    // COOKIESESSION skips session cookies while reading, and RELOAD loads the file into the share
    // now. The resulting snapshot becomes the baseline against which later changes are compared.
    curl_easy_setopt(loader.get(), CURLOPT_COOKIESESSION, 1L);
    curl_easy_setopt(loader.get(), CURLOPT_COOKIELIST, "RELOAD");
    lastSeen_ = cookiesSeenBy(loader.get());
}

CookieStore::~CookieStore() { curl_share_cleanup(share_); }

CURL* CookieStore::newHandle() {
    CURL* handle = curl_easy_init();
    if (handle) curl_easy_setopt(handle, CURLOPT_SHARE, share_);
    return handle;
}

CookieStore::Attachment CookieStore::attach(CURL* handle) {
    curl_easy_setopt(handle, CURLOPT_SHARE, share_);
    // An empty COOKIEFILE turns the cookie engine on without rereading the file. COOKIEJAR makes
    // libcurl write the jar to the path when the handle is cleaned up.
    curl_easy_setopt(handle, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(handle, CURLOPT_COOKIEJAR, path_.c_str());
    return Attachment(*this, handle);
}

std::vector<Cookie> CookieStore::cookiesSeenBy(CURL* handle) {
    curl_slist* list = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_COOKIELIST, &list) != CURLE_OK) return {};
    std::vector<Cookie> cookies;
    auto now = static_cast<std::int64_t>(std::time(nullptr));
    for (curl_slist* item = list; item; item = item->next) {
        std::optional<Cookie> cookie = Cookie::fromNetscapeLine(item->data);
        // Unparsable lines are dropped, and so are expired cookies. A deleted cookie carries
        // expiry 1, which is below any current time, so it never appears here.
        if (cookie && (cookie->isSession() || cookie->expires > now)) cookies.push_back(std::move(*cookie));
    }
    curl_slist_free_all(list);
    return cookies;
}

std::vector<Cookie> CookieStore::cookies() {
    Handle reader(newHandle(), &curl_easy_cleanup);
    return reader ? cookiesSeenBy(reader.get()) : std::vector<Cookie>{};
}

void CookieStore::noticeChanges(CURL* handle) {
    std::vector<Cookie> now = cookiesSeenBy(handle);
    std::function<void()> handler;
    {
        std::lock_guard guard(stateMutex_);
        // The comparison depends on order, so the same cookies listed in a different order count
        // as a change. The handler is copied and then called outside the lock, so it may call back
        // into the store.
        if (now == lastSeen_) return;
        lastSeen_ = std::move(now);
        handler = changeHandler_;
    }
    if (handler) handler();
}

bool CookieStore::apply(const std::string& line) {
    Handle writer(newHandle(), &curl_easy_cleanup);
    if (!writer) return false;
    curl_easy_setopt(writer.get(), CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(writer.get(), CURLOPT_COOKIELIST, line.c_str());
    curl_easy_setopt(writer.get(), CURLOPT_COOKIEJAR, path_.c_str());
    // The snapshot is taken before the writer is cleaned up, and that cleanup writes the file.
    // Storing it in lastSeen_ keeps the store's own write from being reported later as a change.
    std::vector<Cookie> now = cookiesSeenBy(writer.get());
    std::lock_guard guard(stateMutex_);
    lastSeen_ = std::move(now);
    return true;
}

bool CookieStore::setCookie(const Cookie& cookie) {
    std::optional<std::string> line = cookie.netscapeLine();
    return line && apply(*line);
}

void CookieStore::deleteCookie(const Cookie& cookie) {
    Cookie gone = cookie;
    // Replaces the cookie with the same key, using a long-past expiry that hides it from every
    // read. If no line can be formed, nothing happens.
    gone.expires = kLongAgo;
    if (std::optional<std::string> line = gone.netscapeLine()) apply(*line);
}

void CookieStore::setChangeHandler(std::function<void()> handler) {
    std::lock_guard guard(stateMutex_);
    changeHandler_ = std::move(handler);
}

std::string cookieStorePath() { return joinPath(folders::library(), "Cookies.txt"); }

}  // namespace platform
