#pragma once
// Digest texts and a synchronous text request.
#include <optional>
#include <string>

class Utils {
public:
    // 32 upper-case hex digits of the MD5 of the UTF-8 bytes before the first U+0000.
    static std::string md5(const std::string& text);
    // 40 lower-case hex digits of the SHA-1 of the same bytes.
    static std::string sha1(const std::string& text);
    // Sends `data` (absent: no body) with the method as given, "Content-Type:
    // text/xml" and "charset: UTF-8", a 5 s idle time-out, never from a cache.
    // The body comes back whatever the HTTP status; absent when the request failed.
    static std::optional<std::string> httpSend(const std::optional<std::string>& url, const std::string& method,
                                               const std::optional<std::string>& data);
};
