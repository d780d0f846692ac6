#pragma once
// Synchronous URL loading (libcurl). The process's cookie store (CookieStore)
// goes with every request; redirects are followed.
// Bytes travel in std::string.
#include "platform/foundation/Url.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// No answer of the shop or update server comes near these; a larger or slower
// one is an attack or a fault, and must not hold the calling thread or its memory.
inline constexpr double kRequestDeadlineSeconds = 60.0;
inline constexpr std::size_t kMaxResponseBodyBytes = 4 * 1024 * 1024;

enum class CachePolicy { UseProtocolCachePolicy = 0, ReloadIgnoringLocalCacheData = 1 };

struct UrlRequest {
    std::optional<Url> url;  // absent: the request fails without being sent
    std::string method = "GET";
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> body;
    CachePolicy cachePolicy = CachePolicy::UseProtocolCachePolicy;
    double timeoutSeconds = 60.0;  // fails when idle this long
    double deadlineSeconds = kRequestDeadlineSeconds;  // fails when not complete after this long
    std::size_t maxBodyBytes = kMaxResponseBodyBytes;  // fails when the decoded body grows beyond this
};

struct UrlResponse {
    long statusCode = 0;
    std::string body;
};

// Blocks until the answer is complete; absent when the request failed
// (no URL, no connection, time-out). An HTTP error status is an answer.
// A method that is not an HTTP token, or a header whose name is not one or whose
// value holds a line break, fails the request unsent. There is no local cache:
// both cache policies load from the network. Only http, https and file URLs
// load, and redirects lead only to http and https.
// The time-out bounds both the connection and every pause in the transfer (a
// header byte ends a pause as a body byte does); the deadline bounds the whole
// request, redirects included. A body beyond the limit, counted after any
// content decoding, fails the request. POST, PUT and PATCH without a body send
// an empty one, so that the server does not wait for one.
std::optional<UrlResponse> sendSynchronousRequest(const UrlRequest& request);

}  // namespace platform
