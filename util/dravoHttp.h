#pragma once
// Server requests and JSON answers for the plug-ins.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

class dravoHttp {
public:
    // Synchronous GET (10 s idle time-out, shared cookies, redirects followed).
    // Logs the body as UTF-8 text ("(null)" when it is not UTF-8, an empty line
    // when the request failed). The body comes back whatever the HTTP status;
    // absent when the text makes no URL or the request failed.
    static std::optional<std::string> httpGet(const std::optional<std::string>& url);

    // The top-level JSON object or array of UTF-8/16/32 bytes, booleans read as
    // the numbers 1 and 0; absent (and logged) for anything else.
    static std::optional<nlohmann::json> toDictByData(const std::optional<std::string>& data);
};
