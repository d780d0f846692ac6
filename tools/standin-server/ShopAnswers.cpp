#include "ShopAnswers.h"

#include "platform/foundation/Digest.h"

#include <random>

namespace standin {
namespace {

constexpr const char* kAlipayPartnerId = "2088000000000000";

std::string randomHex(std::size_t digits) {
    // One engine per thread, seeded once from random_device, so concurrent request threads never
    // share generator state.
    thread_local std::mt19937_64 engine{std::random_device{}()};
    static constexpr char kHex[] = "0123456789abcdef";
    std::uniform_int_distribution<int> pick(0, 15);
    std::string text(digits, '0');
    for (char& c : text) c = kHex[pick(engine)];
    return text;
}

bool isEmpty(const std::optional<std::string>& value) {
    return !value || value->empty();
}

}  // namespace

bool isRefusedOrderNumber(const std::string& orderNumber) {
    return orderNumber.empty() || orderNumber.starts_with("BAD") ||
           orderNumber.find('"') != std::string::npos;
}

nlohmann::json shopError(const std::string& type) {
    return {{"errors", {{"error", {{"type", type}}}}}};
}

std::string wechatSignature(const nlohmann::json& fields, const std::string& merchantKey) {
    std::string text;
    for (const auto& [key, value] : fields.items()) {
        // nlohmann::json objects iterate their keys in sorted order, and non-string or empty
        // values are left out. For example, {"appid":"wx1","mch_id":"19"} with key K is signed as
        // appid=wx1&mch_id=19&key=K.
        if (key == "sign" || !value.is_string() || value.get_ref<const std::string&>().empty()) {
            continue;
        }
        text += key + "=" + value.get<std::string>() + "&";
    }
    return platform::md5UpperHex(text + "key=" + merchantKey);
}

nlohmann::json wechatPrepaidOrder(const WeChatOrderQuery& query, const WeChatMerchant& merchant) {
    // The checks run in this order, and the first failure decides. An absent source compares
    // unequal and is reported as unknown.
    if (isEmpty(query.accessToken)) return shopError("invalid access token");
    if (query.source != kApplicationSource) return shopError("unknown source");
    if (!query.outTradeNo || isRefusedOrderNumber(*query.outTradeNo)) {
        return shopError("unknown order");
    }
    nlohmann::json order = {
        {"appid", merchant.appId},
        {"mch_id", merchant.merchantId},
        {"noce_str", randomHex(32)},
        {"prepay_id", "wx" + randomHex(32)},
        {"trade_type", "APP"},
    };
    // The order is signed before "sign" exists. Without a key it goes out unsigned.
    if (merchant.key) order["sign"] = wechatSignature(order, *merchant.key);
    return order;
}

nlohmann::json alipayOrder(const std::string& orderNumber) {
    if (isRefusedOrderNumber(orderNumber)) return shopError("unknown order");
    const std::string orderText = std::string("partner=\"") + kAlipayPartnerId + "\"" +
                                  "&seller_id=\"" + kAlipayPartnerId + "\"" +
                                  "&out_trade_no=\"" + orderNumber + "\"" +
                                  "&subject=\"Fendaro order\"" +
                                  "&total_fee=\"0.01\"" +
                                  "&service=\"mobile.securitypay.pay\"" +
                                  "&_input_charset=\"utf-8\"";
    return nlohmann::json::array({orderText, platform::sha256Hex(orderText)});
}

}  // namespace standin
