/*
 * Turns a prepaid order into a signed WeChat pay message. payRequestSendWithKey checks that the
 * order has the four text fields, stores the partner key, and builds the client's fields with a
 * fresh timestamp; createMd5Sign sorts their keys with signKeyComparator, joins the non-empty text
 * values as key=value& pairs, appends the partner key and takes the MD5. The result is copied into
 * a WeChatPayMessage and sent to the client.
 */
#include "Plugins/wechatpay/WXPayRequest.h"

#include "platform/foundation/WallClock.h"
#include "platform/wechat/WeChatClient.h"
#include "util/Utils.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace {

// Server field names as they arrive; onceAgainSign renames them for the client.
constexpr const char* kServerKeys[] = {"appid", "noce_str", "mch_id", "prepay_id"};

bool isSignable(const nlohmann::json& serverDict) {
    return serverDict.is_object() && std::all_of(std::begin(kServerKeys), std::end(kServerKeys), [&](const char* key) {
               const auto found = serverDict.find(key);
               return found != serverDict.end() && found->is_string();
           });
}

std::string textAt(const nlohmann::json& dict, const char* key) {
    const auto found = dict.find(key);
    // Missing or non-text values become empty text, which createMd5Sign then leaves out.
    return found != dict.end() && found->is_string() ? found->get<std::string>() : std::string();
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Compares the digit runs at the front of a and b by value; advances both past them.
int compareDigitRuns(std::string_view& a, std::string_view& b) {
    auto takeRun = [](std::string_view& text) {
        std::size_t end = 0;
        while (end < text.size() && isDigit(text[end])) ++end;
        auto run = text.substr(0, end);
        text.remove_prefix(end);
        while (run.size() > 1 && run.front() == '0') run.remove_prefix(1);
        return run;
    };
    const auto runA = takeRun(a);
    const auto runB = takeRun(b);
    if (runA.size() != runB.size()) return runA.size() < runB.size() ? -1 : 1;
    const auto order = runA.compare(runB);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// "%ld" text read back as the unsigned 32-bit field of the message; 0 when it does not fit.
std::uint32_t timeStampField(const std::string& text) {
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Partial parses count as failure: 123 gives 123, while 4294967296, -1 or 12x give 0.
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

}  // namespace

std::unique_ptr<WXPayRequest> WXPayRequest::payRequestSendWithKey(const std::string& key,
                                                                  const nlohmann::json& serverDict) {
    auto request = std::make_unique<WXPayRequest>();
    // The message has already been sent when a request is returned; nullptr means the order was
    // not signable.
    if (!request->initWithKey(key, serverDict)) return nullptr;
    return request;
}

bool WXPayRequest::initWithKey(const std::string& key, const nlohmann::json& serverDict) {
    if (!isSignable(serverDict)) return false;
    // The key must be set before signing, since createMd5Sign appends it.
    setPartnerKey(key);
    sendWXPayReqWithLastSignDict(onceAgainSign(serverDict));
    return true;
}

nlohmann::json WXPayRequest::onceAgainSign(const nlohmann::json& serverDict) const {
    const auto timestamp = std::to_string(static_cast<long>(platform::WallClock::shared()->now()));
    nlohmann::json dict = nlohmann::json::object();
    dict["appid"] = textAt(serverDict, "appid");
    dict["noncestr"] = textAt(serverDict, "noce_str");
    dict["package"] = "Sign=WXPay";
    dict["partnerid"] = textAt(serverDict, "mch_id");
    dict["prepayid"] = textAt(serverDict, "prepay_id");
    dict["timestamp"] = timestamp;
    // Signed before the sign member exists, so the signature never covers itself.
    dict["sign"] = createMd5Sign(dict);
    return dict;
}

int WXPayRequest::signKeyComparator(const std::string& first, const std::string& second) {
    std::string_view a = first;
    std::string_view b = second;
    while (!a.empty() && !b.empty()) {
        if (isDigit(a.front()) && isDigit(b.front())) {
            if (const int order = compareDigitRuns(a, b); order != 0) return order;
            continue;
        }
        const auto ca = static_cast<unsigned char>(a.front());
        const auto cb = static_cast<unsigned char>(b.front());
        // Non-digits compare as unsigned bytes; a digit against a non-digit also lands here, so a9
        // sorts before ab.
        if (ca != cb) return ca < cb ? -1 : 1;
        a.remove_prefix(1);
        b.remove_prefix(1);
    }
    // When one key is a prefix of the other, the shorter sorts first.
    if (a.size() != b.size()) return a.empty() ? -1 : 1;
    return 0;
}

std::string WXPayRequest::createMd5Sign(const nlohmann::json& dict) const {
    std::vector<std::string> keys;
    for (const auto& item : dict.items()) keys.push_back(item.key());
    std::sort(keys.begin(), keys.end(), [](const std::string& first, const std::string& second) {
        const int order = signKeyComparator(first, second);
        // Keys equal by value (k01, k1) still need one fixed order.
        return order != 0 ? order < 0 : first < second;
    });
    std::string text;
    for (const auto& key : keys) {
        const auto& value = dict.at(key);
        if (!value.is_string() || value.get_ref<const std::string&>().empty()) continue;
        if (key == "sign" || key == "key") continue;
        // With keys appid=A and noncestr=N and partner key K the text is appid=A&noncestr=N&key=K.
        text += key + "=" + value.get<std::string>() + "&";
    }
    text += "key=" + partnerKey_;
    return Utils::md5(text);
}

void WXPayRequest::sendWXPayReqWithLastSignDict(const nlohmann::json& dict) const {
    WeChatPayMessage message;
    // The appid goes into the message's openId field.
    message.openId = textAt(dict, "appid");
    message.partnerId = textAt(dict, "partnerid");
    message.prepayId = textAt(dict, "prepayid");
    message.nonceStr = textAt(dict, "noncestr");
    // A timestamp that does not fit 32 bits is sent as 0.
    message.timeStamp = timeStampField(textAt(dict, "timestamp"));
    message.package = textAt(dict, "package");
    message.sign = textAt(dict, "sign");
    WeChatClient::shared()->sendToClient(message);
}
