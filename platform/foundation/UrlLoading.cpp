#include "platform/foundation/UrlLoading.h"

#include "platform/foundation/CookieStore.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// RFC 9110 token characters: a method or header name outside them could
// smuggle a second line into the request.
bool isToken(const std::string& text) {
    static constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || extra.find(c) != std::string_view::npos;
    });
}

bool isHeaderValue(const std::string& text) {
    return std::none_of(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

bool isWellFormed(const UrlRequest& request) {
    if (!request.url || !isToken(request.method)) return false;
    return std::all_of(request.headers.begin(), request.headers.end(),
                       [](const auto& header) { return isToken(header.first) && isHeaderValue(header.second); });
}

struct Transfer {
    std::string body;
    double idleLimitSeconds;
    std::size_t maxBodyBytes;
    curl_off_t lastProgress = -1;
    Clock::time_point lastActivity = Clock::now();
};

// Counts the decoded bytes, so a small compressed answer cannot grow past the limit.
size_t appendBody(char* data, size_t size, size_t count, void* state) {
    auto* transfer = static_cast<Transfer*>(state);
    size_t bytes = size * count;
    if (bytes > transfer->maxBodyBytes - transfer->body.size()) return 0;
    transfer->body.append(data, bytes);
    return bytes;
}

// Headers are no body, but a server sending them is not idle.
size_t noteHeader(char*, size_t size, size_t count, void* state) {
    static_cast<Transfer*>(state)->lastActivity = Clock::now();
    return size * count;
}

// Fails the transfer when no byte has moved either way for the time-out.
int watchIdle(void* state, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
    auto* transfer = static_cast<Transfer*>(state);
    curl_off_t progress = downloaded + uploaded;
    auto now = Clock::now();
    if (progress != transfer->lastProgress) {
        transfer->lastProgress = progress;
        transfer->lastActivity = now;
        return 0;
    }
    std::chrono::duration<double> idle = now - transfer->lastActivity;
    return idle.count() >= transfer->idleLimitSeconds ? 1 : 0;
}

curl_slist* headerList(const UrlRequest& request) {
    curl_slist* list = nullptr;
    for (const auto& [name, value] : request.headers)
        list = curl_slist_append(list, (name + ": " + value).c_str());
    // No "100-continue" round trip before a body: the platform sends it at once.
    list = curl_slist_append(list, "Expect:");
    return list;
}

// Without a length or a chunked body, a server must wait for the connection to
// close to know a request body has ended.
bool expectsBody(const std::string& method) { return method == "POST" || method == "PUT" || method == "PATCH"; }

void setMethodAndBody(CURL* handle, const UrlRequest& request) {
    static const std::string noBody;
    const std::string* body = request.body ? &*request.body : expectsBody(request.method) ? &noBody : nullptr;
    if (body) {
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body->data());
    }
    if (request.method == "HEAD") {
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    } else if (request.method == "POST") {
        // Plain POST lets a 301/302/303 redirect continue as GET, as browsers do.
    } else if (request.method != "GET" || body) {
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
}

long milliseconds(double seconds) { return static_cast<long>(std::ceil(std::max(seconds, 0.001) * 1000)); }

void setLimits(CURL* handle, Transfer& transfer, const UrlRequest& request) {
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, milliseconds(transfer.idleLimitSeconds));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, milliseconds(request.deadlineSeconds));
    // Refuses an announced length at once; the write callback holds every other body to the limit.
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &noteHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &watchIdle);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
}

}  // namespace

std::optional<UrlResponse> sendSynchronousRequest(const UrlRequest& request) {
    if (!isWellFormed(request)) return std::nullopt;
    CookieStore& cookies = CookieStore::current();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), &curl_easy_cleanup);
    if (!handle) return std::nullopt;
    CURL* curl = handle.get();
    Transfer transfer{.body = {}, .idleLimitSeconds = request.timeoutSeconds, .maxBodyBytes = request.maxBodyBytes};
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(headerList(request), &curl_slist_free_all);

    curl_easy_setopt(curl, CURLOPT_URL, request.url->absoluteString().c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 16L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    setMethodAndBody(curl, request);
    setLimits(curl, transfer, request);
    CookieStore::Attachment cookieUse = cookies.attach(curl);

    if (curl_easy_perform(curl) != CURLE_OK) return std::nullopt;
    UrlResponse response;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.statusCode);
    response.body = std::move(transfer.body);
    return response;
}

}  // namespace platform
