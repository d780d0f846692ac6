#pragma once
// An Alipay client without the Alipay application: the default of the process,
// the stand-in of the desktop host and the double of tests. It keeps the pay
// callback of the payment under way and understands return URLs of the form
//   <scheme>://safepay/?resultStatus=<text>&result=<text>&memo=<text>
// (values percent-encoded), which carry the payment's result dictionary.
#include "platform/alipay/AlipayClient.h"

#include <optional>
#include <string>
#include <vector>

class HeadlessAlipayClient : public AlipayClient {
public:
    struct Payment {
        std::string orderText;
        std::string scheme;
    };

    // The return URL the Alipay application opens for a result dictionary.
    static std::string returnUrl(const std::string& scheme, const nlohmann::json& resultDictionary);

    const std::vector<Payment>& payments() const { return payments_; }
    bool holdsPayCallback() const { return static_cast<bool>(pending_); }
    // The payment under way ends inside the application (the library's own web
    // cashier): the kept callback gets the result and is let go.
    void finishPayment(const nlohmann::json& resultDictionary);

    // The same order text while it is still under way is refused at once with
    // "resultStatus" "5000".
    void payWithOrder(const std::string& orderText, const std::string& scheme, ResultCallback callback) override;
    void handlePaymentURL(const platform::Url& url, ResultCallback standbyCallback) override;

private:
    struct Pending {
        std::string orderText;
        std::string scheme;
        ResultCallback callback;
    };
    std::vector<Payment> payments_;
    std::optional<Pending> pending_;
};
