/*
 * Sends GET requests and turns JSON answers into nlohmann::json values. httpGet logs every body it
 * gets and returns it unchanged. toDictByData parses with platform::readJsonContainer and then
 * rewrites every boolean in the tree, at any depth, to the integer 1 or 0.
 */
#include "util/dravoHttp.h"

#include "platform/foundation/JsonReading.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UrlLoading.h"

namespace {

// The request time-out used by httpGet.
constexpr double kGetTimeoutSeconds = 10.0;

// The answers were designed against a reader that gives true and false as 1 and 0.
void booleansToNumbers(nlohmann::json& value) {
    if (value.is_boolean()) {
        // Replaces the boolean in place, so the shape of its parent array or object stays the
        // same.
        value = value.get<bool>() ? 1 : 0;
        return;
    }
    // Recurses through the elements of arrays and the values of objects; other scalars are left as
    // they are.
    if (value.is_structured())
        for (auto& child : value) booleansToNumbers(child);
}

}  // namespace

std::optional<std::string> dravoHttp::httpGet(const std::optional<std::string>& url) {
    platform::UrlRequest request;
    if (url) request.url = platform::Url::fromString(*url);
    request.timeoutSeconds = kGetTimeoutSeconds;
    auto response = platform::sendSynchronousRequest(request);
    if (!response) {
        // An empty log line marks a failed request.
        platform::log("");
        return std::nullopt;
    }
    platform::log(platform::orNullMark(platform::decodeUtf8(response->body)));
    return std::move(response->body);
}

std::optional<nlohmann::json> dravoHttp::toDictByData(const std::optional<std::string>& data) {
    // Absent input skips parsing and is logged through orNullMark like any unparsable data.
    auto value = data ? platform::readJsonContainer(*data) : std::nullopt;
    if (!value) {
        auto text = data ? platform::decodeUtf8(*data) : std::nullopt;
        platform::log("json解析失败：" + platform::orNullMark(text));
        return std::nullopt;
    }
    booleansToNumbers(*value);
    return value;
}
