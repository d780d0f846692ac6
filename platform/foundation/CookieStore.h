#pragma once
// The process's one cookie store: libcurl's cookie engine in a share that every
// request and download uses, on any thread, kept across launches in
// `Library/Cookies.txt` (the Netscape cookie file format). The desktop host's
// web view is kept in step with it. Session cookies live in memory only: they
// are written to the file, but a new launch does not read them back.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// libcurl's handles as curl.h declares them: foundation links libcurl privately,
// so what includes this header sees no libcurl header.
extern "C" {
typedef void CURL;
typedef void CURLSH;
}

namespace platform {

struct Cookie {
    std::string name;
    std::string value;
    // Without a leading dot: the cookie goes to that host only; with one, to
    // its subdomains as well.
    std::string domain;
    std::string path = "/";
    bool secure = false;
    bool httpOnly = false;
    std::int64_t expires = 0;  // seconds since 1970; 0 for a session cookie

    bool operator==(const Cookie&) const = default;
    bool isSession() const { return expires == 0; }
    // Name, domain and path: a cookie with the same key replaces the old one.
    std::string key() const;
    // The line of the Netscape cookie file; absent when a field holds a tab, a
    // line break or a zero byte, which would make the line say something else.
    std::optional<std::string> netscapeLine() const;
    static std::optional<Cookie> fromNetscapeLine(const std::string& line);
};

class CookieStore {
public:
    // The store of the library folder in use.
    static CookieStore& current();

    explicit CookieStore(std::string path);
    ~CookieStore();
    CookieStore(const CookieStore&) = delete;
    CookieStore& operator=(const CookieStore&) = delete;

    // Lets the request of `handle` send the store's cookies and keep those of
    // its answer; when the attachment ends (after the transfer), a change is
    // reported to the change handler.
    class [[nodiscard]] Attachment {
    public:
        Attachment(CookieStore& store, CURL* handle) : store_(store), handle_(handle) {}
        ~Attachment() { store_.noticeChanges(handle_); }
        Attachment(const Attachment&) = delete;
        Attachment& operator=(const Attachment&) = delete;

    private:
        CookieStore& store_;
        CURL* handle_;
    };
    Attachment attach(CURL* handle);

    // The cookies that have not expired.
    std::vector<Cookie> cookies();
    // Adds or replaces the cookie with the same key, and writes the file.
    // False when the cookie cannot be written as a line of the file.
    bool setCookie(const Cookie& cookie);
    void deleteCookie(const Cookie& cookie);

    // Called on the thread of the request whose answer changed the cookies.
    void setChangeHandler(std::function<void()> handler);

    const std::string& path() const { return path_; }

private:
    struct ShareLocking;  // the share's lock callbacks, beside libcurl in the source

    CURL* newHandle();
    std::vector<Cookie> cookiesSeenBy(CURL* handle);
    void noticeChanges(CURL* handle);
    bool apply(const std::string& line);

    std::string path_;
    CURLSH* share_;
    std::recursive_mutex jarMutex_;
    std::mutex stateMutex_;
    std::vector<Cookie> lastSeen_;
    std::function<void()> changeHandler_;
};

// The file of the current store.
std::string cookieStorePath();

}  // namespace platform
