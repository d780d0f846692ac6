#pragma once
// Turns the shop server's prepaid order into WeChat's client-side pay request,
// signs it with the merchant key and hands it to the WeChat client. An instance
// lives for one payment; the class operation does all the work.
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

class WXPayRequest {
public:
    // Signs and sends the pay request for the server's order. Nothing when the
    // order lacks one of "appid", "noce_str", "mch_id", "prepay_id" as a text:
    // then nothing is signed or sent.
    static std::unique_ptr<WXPayRequest> payRequestSendWithKey(const std::string& key,
                                                              const nlohmann::json& serverDict);

    // False, with nothing signed or sent, for server data that cannot be signed.
    bool initWithKey(const std::string& key, const nlohmann::json& serverDict);

    // The client request dictionary for the server data, with its "sign".
    nlohmann::json onceAgainSign(const nlohmann::json& serverDict) const;
    // 32 upper-case hexadecimal digits over the sorted "k=v&" pairs and the key.
    std::string createMd5Sign(const nlohmann::json& dict) const;
    void sendWXPayReqWithLastSignDict(const nlohmann::json& dict) const;

    // Ascending order of keys: case-sensitive, runs of digits by their value (k9 < k10).
    static int signKeyComparator(const std::string& first, const std::string& second);

    const std::string& partnerKey() const { return partnerKey_; }
    void setPartnerKey(const std::string& key) { partnerKey_ = key; }
    const std::shared_ptr<nlohmann::json>& serverDict() const { return serverDict_; }
    void setServerDict(std::shared_ptr<nlohmann::json> dict) { serverDict_ = std::move(dict); }

private:
    std::string partnerKey_;
    std::shared_ptr<nlohmann::json> serverDict_;
};
