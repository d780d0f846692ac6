#pragma once
// The stand-in shop server's answers to the two payment plug-ins.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace standin {

// The "source" value the application sends with every WeChat order request.
inline constexpr const char* kApplicationSource = "fdrap";

struct WeChatMerchant {
    std::string appId;
    std::string merchantId;
    std::optional<std::string> key;  // signs the answer when present; never shown
};

struct WeChatOrderQuery {
    std::optional<std::string> outTradeNo;
    std::optional<std::string> accessToken;
    std::optional<std::string> source;
};

// Order numbers the stand-in refuses: empty ones, ones that begin with "BAD"
// (so that a page can ask for a refusal on purpose), and ones holding a double
// quote, which cannot stand inside the quoted values of an Alipay order text.
bool isRefusedOrderNumber(const std::string& orderNumber);

// The shop's failure shape: {"errors": {"error": {"type": <text>}}}.
nlohmann::json shopError(const std::string& type);

// A prepaid order with "appid", "mch_id", "noce_str", "prepay_id" and
// "trade_type", signed like a WeChat Pay answer when the merchant key is
// known; or a shop failure for a missing access token, a foreign source or a
// refused order number.
nlohmann::json wechatPrepaidOrder(const WeChatOrderQuery& query, const WeChatMerchant& merchant);

// The WeChat Pay signature of `fields`: the non-empty pairs other than "sign"
// in key order as key=value&, then key=<merchant key>; MD5, upper-case hex.
std::string wechatSignature(const nlohmann::json& fields, const std::string& merchantKey);

// [order text, signature] for an Alipay payment, or a shop failure for a
// refused order number. The signature is a stand-in: the SHA-256 of the order
// text in hexadecimal, not an RSA signature.
nlohmann::json alipayOrder(const std::string& orderNumber);

}  // namespace standin
