/*
 * Turns safepay return URLs into result dictionaries and back, and keeps at most one pending
 * payment. That payment's callback is used up by a matching return URL or by finishPayment.
 * payWithOrder records every order, refuses a repeat of the pending order and otherwise replaces
 * it. handlePaymentURL routes a parsed result to the pending callback when the schemes match, else
 * to the standby callback.
 */
#include "platform/alipay/HeadlessAlipayClient.h"

#include "platform/foundation/AsciiText.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace {

// A fixed order of result keys: returnUrl writes them in this order, and the parser keeps only
// these names.
constexpr std::string_view kResultKeys[] = {"resultStatus", "result", "memo"};

// The result dictionary of "<scheme>://safepay/?k=v&...", or absent for any other URL.
std::optional<nlohmann::json> resultOfReturnUrl(const platform::Url& url) {
    const auto& path = url.path();
    // Only the host safepay is accepted, with no user info, no port and an empty or "/" path; the
    // scheme is not checked here.
    if (url.host() != "safepay" || url.userInfo() || url.port() != -1 || (!path.empty() && path != "/")) {
        return std::nullopt;
    }
    auto result = nlohmann::json::object();
    for (const auto& item : url.queryItems()) {
        if (std::find(std::begin(kResultKeys), std::end(kResultKeys), item.name) != std::end(kResultKeys)) {
            // A name without a value becomes an empty text, and a repeated name keeps its last
            // value. Example: resultStatus=9000&x=1 gives {"resultStatus":"9000"}.
            result[item.name] = item.value.value_or("");
        }
    }
    return result;
}

}  // namespace

std::string HeadlessAlipayClient::returnUrl(const std::string& scheme, const nlohmann::json& resultDictionary) {
    std::string url = scheme + "://safepay/?";
    bool first = true;
    for (const auto key : kResultKeys) {
        const auto found = resultDictionary.find(std::string(key));
        // Missing or non-text values are left out, so an empty dictionary gives
        // "<scheme>://safepay/?".
        if (found == resultDictionary.end() || !found->is_string()) continue;
        if (!first) url += '&';
        url += std::string(key) + "=" + platform::percentEncodeQueryValue(found->get<std::string>());
        first = false;
    }
    return url;
}

void HeadlessAlipayClient::finishPayment(const nlohmann::json& resultDictionary) {
    if (!pending_) return;
    // The callback is taken out and the pending payment cleared before the call, so a callback
    // that starts a new payment does not have it wiped afterwards.
    auto callback = std::move(pending_->callback);
    pending_.reset();
    if (callback) callback(resultDictionary);
}

void HeadlessAlipayClient::payWithOrder(const std::string& orderText, const std::string& scheme,
                                        ResultCallback callback) {
    // Every call is recorded, refused repeats included.
    payments_.push_back({orderText, scheme});
    if (pending_ && pending_->orderText == orderText) {
        if (callback) callback({{"resultStatus", "5000"}, {"result", ""}, {"memo", "order already under way"}});
        return;
    }
    // A different order replaces the pending one, and the earlier callback is dropped without
    // being called.
    pending_ = Pending{orderText, scheme, std::move(callback)};
}

void HeadlessAlipayClient::handlePaymentURL(const platform::Url& url, ResultCallback standbyCallback) {
    const auto result = resultOfReturnUrl(url);
    if (!result) return;
    // The kept scheme is compared in lower case, so a pending "MyApp" matches a URL whose scheme
    // reads "myapp".
    if (pending_ && platform::asciiLowerCase(pending_->scheme) == url.scheme()) {
        finishPayment(*result);
        return;
    }
    // A URL with another scheme, or one arriving with no payment pending, goes to the standby
    // callback if one is given.
    if (standbyCallback) standbyCallback(*result);
}
