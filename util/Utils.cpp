/*
 * Wraps the platform digest functions and one synchronous request. Both digests hash only the
 * bytes before the first NUL. httpSend builds a request with fixed headers, no cache and the
 * time-out below, then returns the response body or absent.
 */
#include "util/Utils.h"

#include "platform/foundation/Digest.h"
#include "platform/foundation/UrlLoading.h"

#include <cstdint>
#include <string_view>

namespace {

// The request time-out used by httpSend.
constexpr double kSendTimeoutSeconds = 5.0;

// The digests take the text as a zero-terminated byte string.
std::string_view bytesBeforeNul(const std::string& text) { return std::string_view(text.c_str()); }

}  // namespace

std::string Utils::md5(const std::string& text) {
    return platform::md5UpperHex(bytesBeforeNul(text));
}

std::string Utils::sha1(const std::string& text) {
    return platform::sha1Hex(bytesBeforeNul(text));
}

std::optional<std::string> Utils::httpSend(const std::optional<std::string>& url, const std::string& method,
                                           const std::optional<std::string>& data) {
    platform::UrlRequest request;
    // With no url, request.url keeps its default value and is still sent.
    if (url) request.url = platform::Url::fromString(*url);
    request.method = method;
    request.headers = {{"Content-Type", "text/xml"}, {"charset", "UTF-8"}};
    request.body = data;
    // Ignores locally cached data, so each call reaches the server.
    request.cachePolicy = platform::CachePolicy::ReloadIgnoringLocalCacheData;
    request.timeoutSeconds = kSendTimeoutSeconds;
    auto response = platform::sendSynchronousRequest(request);
    if (!response) return std::nullopt;
    // The body is moved out of the response, which is not used after this.
    return std::move(response->body);
}
