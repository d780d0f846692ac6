#pragma once
// What the sandbox payment program does with one pay request: read it, check
// its signature as the payment service would, and make the return URL that
// tells the application the outcome.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace sandboxpay {

enum class Outcome { Success, Failure, Cancel };

// "success", "fail" (or "failure"), "cancel"; absent for any other word.
std::optional<Outcome> outcomeFromWord(std::string_view word);
std::string_view wordOf(Outcome outcome);

struct PayRequest {
    enum class Service { WeChat, Alipay };
    Service service;
    std::string summary;        // for the dialog and the log: no secret in it
    std::string returnScheme;   // the scheme the outcome goes back to
    std::string orderInfo;      // Alipay: the order text without its signature
    // Why the service refuses to pay: then every outcome is a failure.
    std::optional<std::string> refusal;
};

struct RequestError {
    std::string message;
};

// WeChat requests are checked against the merchant key when it is given (the
// signature covers every non-empty field but the sign, in key order, then
// "key="). Alipay orders must carry sign="..." and sign_type="RSA"; the stand-in
// shop server's signature is the SHA-256 of the order text in hexadecimal.
std::variant<PayRequest, RequestError> readPayRequest(std::string_view url,
                                                      const std::optional<std::string>& merchantKey);

std::string returnUrl(const PayRequest& request, Outcome outcome);

}  // namespace sandboxpay
