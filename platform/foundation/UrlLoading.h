#pragma once
// Synchronous URL loading (libcurl). The process's cookie store (CookieStore)
// goes with every request; redirects are followed.
// Bytes travel in std::string.
#include "platform/foundation/Url.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

enum class CachePolicy { UseProtocolCachePolicy = 0, ReloadIgnoringLocalCacheData = 1 };

struct UrlRequest {
    std::optional<Url> url;  // absent: the request fails without being sent
    std::string method = "GET";
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> body;
    CachePolicy cachePolicy = CachePolicy::UseProtocolCachePolicy;
    double timeoutSeconds = 60.0;  // fails when idle this long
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
// The time-out bounds both the connection and every pause in the transfer.
std::optional<UrlResponse> sendSynchronousRequest(const UrlRequest& request);

}  // namespace platform
