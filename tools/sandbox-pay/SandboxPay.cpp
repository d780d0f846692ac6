/*
 * Turns one pay request URL into a PayRequest and an outcome into the return URL for that request.
 * readPayRequest tries the WeChat URL parser first and then the Alipay one, and the matching
 * helper sets refusal when the signature does not hold. returnUrl then replaces any outcome of a
 * refused request with Failure and encodes the result in each service's form: a numeric code for
 * WeChat, a resultStatus JSON object for Alipay.
 */
#include "SandboxPay.h"

#include "platform/alipay/HeadlessAlipayClient.h"
#include "platform/desktop/SandboxPayProtocol.h"
#include "platform/foundation/Digest.h"
#include "platform/wechat/HeadlessWeChatClient.h"

#include <map>

namespace sandboxpay {
namespace {

// The order text must end with exactly these bytes: the closing quote of the signature, then the
// sign type.
constexpr std::string_view kSignTypeSuffix = "\"&sign_type=\"RSA\"";
// rfind takes the last occurrence, so the same bytes earlier in the order text do not move the
// split away from the signature.
constexpr std::string_view kSignOpening = "&sign=\"";

std::string wechatSignature(const WeChatPayMessage& message, const std::string& merchantKey) {
    // std::map iterates in sorted key order, so the signed text follows key order however the
    // fields are listed here.
    const std::map<std::string, std::string> fields = {
        {"appid", message.openId},         {"noncestr", message.nonceStr}, {"package", message.package},
        {"partnerid", message.partnerId},  {"prepayid", message.prepayId},
        {"timestamp", std::to_string(message.timeStamp)}};
    std::string text;
    for (const auto& [key, value] : fields) {
        // Empty fields are skipped and each kept pair ends with '&', so the key follows directly;
        // with only a nonce n and timestamp 5 the text is "noncestr=n&timestamp=5&key=K".
        if (!value.empty()) text += key + "=" + value + "&";
    }
    // The digest is upper-case hex, and message.sign must equal it exactly, case included.
    return platform::md5UpperHex(text + "key=" + merchantKey);
}

PayRequest wechatRequest(const WeChatPayMessage& message, const std::optional<std::string>& merchantKey) {
    // The summary holds only the ids, never the key or the signature; openId also serves as the
    // return scheme.
    PayRequest request{PayRequest::Service::WeChat, "WeChat Pay: prepay id " + message.prepayId + " for " +
                                                        message.openId, message.openId, {}, std::nullopt};
    // With no merchant key nothing is checked and refusal stays absent.
    if (merchantKey && wechatSignature(message, *merchantKey) != message.sign) {
        request.refusal = "the pay request's signature does not match the merchant key";
    }
    return request;
}

PayRequest alipayRequest(const AlipayPayRequest& pay) {
    // orderInfo starts as the whole order text and keeps it when no signature is found; the
    // summary is filled in at the end from whichever text it holds.
    PayRequest request{PayRequest::Service::Alipay, "", pay.returnScheme, pay.orderText, std::nullopt};
    const std::string_view text = pay.orderText;
    const auto opening = text.rfind(kSignOpening);
    // The third test refuses texts where the opening ends past the suffix's start, so the
    // signature length below cannot wrap; &sign="&sign_type="RSA" is refused because both share
    // one quote.
    if (!text.ends_with(kSignTypeSuffix) || opening == std::string_view::npos ||
        opening + kSignOpening.size() > text.size() - kSignTypeSuffix.size()) {
        request.refusal = "the order carries no RSA signature";
    } else {
        request.orderInfo = std::string(text.substr(0, opening));
        const auto begin = opening + kSignOpening.size();
        // For text orderInfo&sign="S" followed by the suffix, begin lies just past the opening
        // quote and the length stops before the suffix's first quote, giving S.
        const auto signature = text.substr(begin, text.size() - kSignTypeSuffix.size() - begin);
        // The signature must equal the hex SHA-256 of the text before &sign exactly.
        if (signature != platform::sha256Hex(request.orderInfo)) {
            request.refusal = "the order's signature does not match its text";
        }
    }
    request.summary = "Alipay: order " + request.orderInfo;
    return request;
}

}  // namespace

std::optional<Outcome> outcomeFromWord(std::string_view word) {
    // Matching is exact and case-sensitive, so "Success" gives no outcome.
    if (word == "success") return Outcome::Success;
    if (word == "fail" || word == "failure") return Outcome::Failure;
    if (word == "cancel") return Outcome::Cancel;
    return std::nullopt;
}

std::string_view wordOf(Outcome outcome) {
    switch (outcome) {
        case Outcome::Success: return "success";
        case Outcome::Failure: return "fail";
        case Outcome::Cancel: return "cancel";
    }
    // Reached only for a value outside the three enumerators.
    return "fail";
}

std::variant<PayRequest, RequestError> readPayRequest(std::string_view url,
                                                      const std::optional<std::string>& merchantKey) {
    // WeChat is tried first; a URL neither parser accepts becomes a RequestError naming both
    // schemes.
    if (auto message = parseWeChatPayUrl(url)) return wechatRequest(*message, merchantKey);
    if (auto order = parseAlipayPayUrl(url)) return alipayRequest(*order);
    return RequestError{"not a pay request of the sandbox schemes " + std::string(kWeChatScheme) + " and " +
                        kAlipayScheme};
}

std::string returnUrl(const PayRequest& request, Outcome outcome) {
    // A refused request reports failure whatever outcome was chosen.
    if (request.refusal) outcome = Outcome::Failure;
    if (request.service == PayRequest::Service::WeChat) {
        // WeChat's codes: 0 paid, -1 failed, -2 cancelled by the user.
        const int code = outcome == Outcome::Success ? 0 : outcome == Outcome::Cancel ? -2 : -1;
        return HeadlessWeChatClient::payReturnUrl(request.returnScheme, code);
    }
    // Failure is the default; its memo carries the refusal reason when there is one.
    nlohmann::json result = {{"resultStatus", "4000"}, {"result", ""}, {"memo", request.refusal.value_or("payment failed")}};
    if (outcome == Outcome::Success) {
        // Success returns the unsigned order text with success="true" appended.
        result = {{"resultStatus", "9000"}, {"result", request.orderInfo + "&success=\"true\""}, {"memo", ""}};
    } else if (outcome == Outcome::Cancel) {
        result = {{"resultStatus", "6001"}, {"result", ""}, {"memo", "payment cancelled"}};
    }
    return HeadlessAlipayClient::returnUrl(request.returnScheme, result);
}

}  // namespace sandboxpay
