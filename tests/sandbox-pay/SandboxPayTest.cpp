// The sandbox payment program's side of a payment: the pay request URLs that
// the desktop clients make, the signature checks, and return URLs that the
// application's own clients read back.
#include "SandboxPay.h"

#include "Plugins/wechatpay/WXPayRequest.h"
#include "platform/alipay/HeadlessAlipayClient.h"
#include "platform/desktop/SandboxPayProtocol.h"
#include "platform/wechat/HeadlessWeChatClient.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <glib.h>

using namespace sandboxpay;
using nlohmann::json;

namespace {

// Registered as the app id of every headless WeChat client here, so it is also the scheme that
// return URLs must carry to be handled; the pay URL puts it first, as its appid field.
constexpr const char* kAppId = "wx0123456789abcdef";
// The plug-in signs with this key; a sandbox reading the request with the same key accepts the
// signature, while any other key makes it refuse the request.
constexpr const char* kMerchantKey = "0123456789abcdefABCDEF0123456789";

// Keeps the error codes of pay responses only and ignores requests, so a return URL that is read
// yields exactly one code.
struct RecordingDelegate : WeChatClientDelegate {
    void onWeChatRequest(const WeChatRequest&) override {}
    void onWeChatResponse(const WeChatResponse& response) override {
        // Only pay responses are counted, so wechatCodeOf's check for exactly one code is not
        // spoiled by any other response kind.
        if (response.isPayResponse()) codes.push_back(response.errCode);
    }
    std::vector<int> codes;
};

// The error code that the application reads from a return URL of its WeChat scheme.
std::optional<int> wechatCodeOf(const std::string& returnUrl) {
    // Gives nullopt when the URL does not parse, when the client refuses it (wrong scheme, port,
    // user part, host spelling or no authority), or when it does not yield exactly one pay code.
    HeadlessWeChatClient client;
    // Registering kAppId makes this client handle only URLs whose scheme is that id; a test shows
    // that the letter case of the scheme is ignored.
    client.registerClient(kAppId, "test");
    RecordingDelegate delegate;
    auto url = platform::Url::fromString(returnUrl);
    if (!url || !client.handleClientURL(*url, delegate) || delegate.codes.size() != 1) return std::nullopt;
    return delegate.codes.front();
}

// The result dictionary that the application's Alipay client reads from a return URL.
json alipayResultOf(const std::string& returnUrl) {
    HeadlessAlipayClient client;
    // Stays a null json when the URL does not parse or the client refuses it, while a handled URL
    // with no fields gives an empty object; the Alipay cases tell the two apart.
    json result;
    auto url = platform::Url::fromString(returnUrl);
    if (url) client.handlePaymentURL(*url, [&](const json& dictionary) { result = dictionary; });
    return result;
}

// The message that the WeChat Pay plug-in's signer hands to the WeChat client.
WeChatPayMessage signedByThePlugin(const std::string& merchantKey) {
    // The client is installed as the global WeChat client so that the plug-in's call reaches it,
    // and it is marked installed before the plug-in sends.
    auto client = std::make_shared<HeadlessWeChatClient>();
    client->registerClient(kAppId, "test");
    client->setInstalled(true);
    WeChatClient::install(client);
    WXPayRequest::payRequestSendWithKey(merchantKey, {{"appid", kAppId},
                                                      {"noce_str", "5K8264ILTKCH16CQ2502SI8ZNMTM67VS"},
                                                      {"mch_id", "1900000000"},
                                                      {"prepay_id", "wx20240101prepay"}});
    // Uninstalls the client again, so that the global does not keep this test's client for later
    // tests.
    WeChatClient::install(nullptr);
    // EXPECT rather than ASSERT, because gtest's fatal assertions only work in functions that
    // return void.
    EXPECT_EQ(client->sentMessages().size(), 1u);
    // Falls back to an empty message, so a failed expectation does not read the front of an empty
    // list.
    return client->sentMessages().empty() ? WeChatPayMessage{} : client->sentMessages().front();
}

// Hex SHA-256 of the text, computed by GLib; the Alipay tests use it as the order's sign, which
// the sandbox accepts for the untouched order text.
std::string sha256(const std::string& text) {
    // A length of -1 makes GLib read up to the terminating NUL; it returns a newly allocated
    // string that must be released with g_free.
    gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, text.c_str(), -1);
    std::string hex = digest;
    g_free(digest);
    return hex;
}

// A value holds a quoted " & ", so both the URL encoding and the reading of the order must keep an
// ampersand inside quotes.
const std::string kOrderInfo = "partner=\"2088\"&out_trade_no=\"E2E-1\"&subject=\"a & b\"&total_fee=\"0.01\"";

// Appends the sign and sign_type="RSA" fields in the same quoted key="value" form as the order.
std::string signedOrder(const std::string& info, const std::string& signature) {
    return info + "&sign=\"" + signature + "\"&sign_type=\"RSA\"";
}

// Reads a pay request and expects it to be accepted; on a RequestError it returns an empty
// PayRequest, so later checks fail instead of the variant access throwing.
PayRequest read(const std::string& url, const std::optional<std::string>& key = std::nullopt) {
    auto request = readPayRequest(url, key);
    EXPECT_TRUE(std::holds_alternative<PayRequest>(request)) << url;
    return std::holds_alternative<PayRequest>(request) ? std::get<PayRequest>(request) : PayRequest{};
}

TEST(SandboxPayProtocol, PayUrlsCarryEveryFieldThroughPercentEncoding) {
    // Every text field holds characters that URL encoding must escape (&, =, space, #, %, +, a
    // non-ASCII letter), and the timestamp 4294967295 is the largest 32-bit unsigned value.
    const WeChatPayMessage message{kAppId, "1900&000=0", "wx pre#pay", "n%nce+ü", 4294967295u, "Sign=WXPay", "AB/CD"};
    auto wechat = parseWeChatPayUrl(wechatPayUrl(message));
    ASSERT_TRUE(wechat);
    EXPECT_EQ(std::tie(wechat->openId, wechat->partnerId, wechat->prepayId, wechat->nonceStr, wechat->timeStamp,
                       wechat->package, wechat->sign),
              std::tie(message.openId, message.partnerId, message.prepayId, message.nonceStr, message.timeStamp,
                       message.package, message.sign));
    // The appid comes first and is written without escaping.
    EXPECT_TRUE(wechatPayUrl(message).starts_with("fendaro-sandbox-wechat://pay/?appid=wx0123456789abcdef&"));

    // A sign with a double quote checks that quotes inside the order text survive the round trip.
    const AlipayPayRequest order{signedOrder(kOrderInfo, "a\"b"), "FendaroAlipay"};
    auto alipay = parseAlipayPayUrl(alipayPayUrl(order));
    ASSERT_TRUE(alipay);
    EXPECT_EQ(alipay->orderText, order.orderText);
    EXPECT_EQ(alipay->returnScheme, "FendaroAlipay");
}

TEST(SandboxPayProtocol, UrlsThatAreNoCompletePayRequestAreRefused) {
    const std::string wechatFields = "partnerid=1&prepayid=2&noncestr=3&timestamp=4&package=5&sign=6";
    const std::vector<std::string> refused = {
        "fendaro-sandbox-wechat://pay/?appid=wx1&" + wechatFields + "&appid=wx2",     // a field twice
        "fendaro-sandbox-wechat://pay/?" + wechatFields,                               // no appid
        "fendaro-sandbox-wechat://pay/?appid=http%3A&" + wechatFields,                 // appid not a plain scheme
        "fendaro-sandbox-wechat://pay/?appid=fendaro-sandbox-alipay&" + wechatFields,  // nor a scheme with "-"
        "fendaro-sandbox-wechat://pay/?appid=&" + wechatFields,
        "fendaro-sandbox-wechat://refund/?appid=wx1&" + wechatFields,
        "fendaro-sandbox-wechat://pay/?appid=wx1&partnerid=1&prepayid=2&noncestr=3&timestamp=-4&package=5&sign=6",
        "fendaro-sandbox-wechat://pay/?appid=wx1&partnerid=1&prepayid=2&noncestr=3&timestamp=4294967296&package=5&sign=6",
        "fendaro-sandbox-wechat://pay/?appid=wx1&partnerid=%G1&prepayid=2&noncestr=3&timestamp=4&package=5&sign=6",
        "fendaro-sandbox-alipay://pay/?order=x",
        "fendaro-sandbox-alipay://pay/?order=x&scheme=Fendaro%2FAlipay",
        "fendaro-sandbox-alipay://pay/?order=x%00y&scheme=FendaroAlipay",
        "FendaroAlipay://pay/?order=x&scheme=FendaroAlipay",
        "fendaro-sandbox-alipay:pay?order=x&scheme=FendaroAlipay",
        "fendaro-sandbox-alipay://pay:80/?order=x&scheme=FendaroAlipay",
        "fendaro-sandbox-alipay://user@pay/?order=x&scheme=FendaroAlipay",
        "fendaro-sandbox-alipay://pay/?order=x&scheme=FendaroAlipay&flag",  // a field without "="
        "fendaro-sandbox-alipay://pay/?order=%FF&scheme=FendaroAlipay",     // no UTF-8
    };
    // Each URL must be refused by both parsers and by readPayRequest, so a malformed request of
    // one kind cannot pass as the other kind; the timestamp cases sit just outside the 32-bit
    // unsigned range on each side.
    for (const auto& url : refused) {
        EXPECT_FALSE(parseWeChatPayUrl(url)) << url;
        EXPECT_FALSE(parseAlipayPayUrl(url)) << url;
        EXPECT_TRUE(std::holds_alternative<RequestError>(readPayRequest(url, kMerchantKey))) << url;
    }
    // Scheme names ignore letter case.
    EXPECT_TRUE(parseAlipayPayUrl("Fendaro-Sandbox-Alipay://pay?order=x&scheme=FendaroAlipay"));
}

// When ret appears twice the first value wins; an unreadable escape in another field is skipped; a
// missing or non-numeric ret reads as -1; a port, user part, upper-case host, missing authority or
// other scheme is refused.
TEST(ReturnUrls, TheWeChatClientReadsItsOwnPayReturnsOnly) {
    const std::string app = kAppId;
    const std::pair<std::string, std::optional<int>> cases[] = {
        {app + "://pay/?ret=-2", -2},
        {app + "://pay?ret=0", 0},
        {"WX0123456789ABCDEF://pay/?ret=0", 0},
        {app + "://pay/?ret=1&ret=0", 1},
        {app + "://pay/?x=%zz&ret=0", 0},
        {app + "://pay/?ret=abc", -1},
        {app + "://pay/", -1},
        {app + "://pay:80/?ret=0", std::nullopt},
        {app + "://evil@pay/?ret=0", std::nullopt},
        {app + "://PAY/?ret=0", std::nullopt},
        {app + ":pay/?ret=0", std::nullopt},
        {"wxother://pay/?ret=0", std::nullopt},
    };
    for (const auto& [url, code] : cases) EXPECT_EQ(wechatCodeOf(url), code) << url;
}

// Only resultStatus, result and memo are kept; a repeated resultStatus keeps the last value; an
// unreadable escape drops only its own field; a field without "=" reads as empty; refused URLs
// leave a null json, while a handled URL without fields gives an empty object.
TEST(ReturnUrls, TheAlipayClientReadsSafepayReturnsOnly) {
    const std::pair<std::string, json> cases[] = {
        {"FendaroAlipay://safepay/?resultStatus=9000&result=a%26b&memo=%E4%B8%AD&other=1",
         {{"resultStatus", "9000"}, {"result", "a&b"}, {"memo", "中"}}},
        {"FendaroAlipay://safepay?resultStatus=6001&resultStatus=4000", {{"resultStatus", "4000"}}},
        {"FendaroAlipay://safepay/?resultStatus=9000&memo=%zz", {{"resultStatus", "9000"}}},
        {"FendaroAlipay://safepay/?resultStatus=9000&memo", {{"resultStatus", "9000"}, {"memo", ""}}},
        {"FendaroAlipay://safepay/", json::object()},
        {"FendaroAlipay://safepay:1/?resultStatus=9000", json()},
        {"FendaroAlipay://x@safepay/?resultStatus=9000", json()},
        {"FendaroAlipay://safepay/x?resultStatus=9000", json()},
        {"FendaroAlipay://pay/?resultStatus=9000", json()},
        {"FendaroAlipay:safepay?resultStatus=9000", json()},
    };
    for (const auto& [url, result] : cases) EXPECT_EQ(alipayResultOf(url), result) << url;
}

TEST(SandboxPay, WeChatOutcomesReturnTheirCodesWhenThePluginSignedWithTheMerchantKey) {
    // One URL from the plug-in's signer is read once per case, under a different sandbox key each
    // time.
    const auto url = wechatPayUrl(signedByThePlugin(kMerchantKey));
    const struct {
        std::optional<std::string> sandboxKey;
        Outcome outcome;
        int code;
    } cases[] = {
        {kMerchantKey, Outcome::Success, 0},
        {kMerchantKey, Outcome::Failure, -1},
        {kMerchantKey, Outcome::Cancel, -2},
        {std::nullopt, Outcome::Success, 0},  // without the key nothing is checked
        {"ffffffffffffffffffffffffffffffff", Outcome::Success, -1},
        {"ffffffffffffffffffffffffffffffff", Outcome::Cancel, -1},
    };
    for (const auto& testCase : cases) {
        auto request = read(url, testCase.sandboxKey);
        // A refusal is expected exactly when the code is -1 but was not chosen through Failure:
        // with the wrong key and Cancel, the code is -1 and the outcome is not Failure, so there
        // is a refusal; with the merchant key and Failure, the code is -1 from the outcome, so
        // there is none.
        EXPECT_EQ(request.refusal.has_value(), testCase.code == -1 && testCase.outcome != Outcome::Failure);
        // A refused request answers -1 whatever outcome is chosen.
        EXPECT_EQ(wechatCodeOf(returnUrl(request, testCase.outcome)), testCase.code);
    }
}

TEST(SandboxPay, AlipayOutcomesGiveTheResultsTheApplicationJudges) {
    // A good order is signed with the SHA-256 of the exact order text; the tampered order adds a
    // field after signing, so its sign no longer matches.
    const auto goodOrder = alipayPayUrl({signedOrder(kOrderInfo, sha256(kOrderInfo)), "FendaroAlipay"});
    const auto tampered = alipayPayUrl({signedOrder(kOrderInfo + "&total_fee=\"0\"", sha256(kOrderInfo)), "FendaroAlipay"});
    const auto unsigned_ = alipayPayUrl({kOrderInfo, "FendaroAlipay"});
    // Correct sign but sign_type "DSA" instead of "RSA".
    const auto otherSignType =
        alipayPayUrl({kOrderInfo + "&sign=\"" + sha256(kOrderInfo) + "\"&sign_type=\"DSA\"", "FendaroAlipay"});
    const struct {
        std::string url;
        Outcome outcome;
        std::string status;
        bool successMarker;
    } cases[] = {
        {goodOrder, Outcome::Success, "9000", true},
        {goodOrder, Outcome::Failure, "4000", false},
        {goodOrder, Outcome::Cancel, "6001", false},
        {tampered, Outcome::Success, "4000", false},
        {unsigned_, Outcome::Success, "4000", false},
        {otherSignType, Outcome::Cancel, "4000", false},
    };
    for (const auto& testCase : cases) {
        // No sandbox key is passed, yet the tampered, unsigned and DSA orders still end as 4000,
        // whatever outcome is chosen, even Cancel.
        const json result = alipayResultOf(returnUrl(read(testCase.url), testCase.outcome));
        EXPECT_EQ(result.value("resultStatus", ""), testCase.status) << testCase.url;
        const auto text = result.value("result", "");
        // Only a successful outcome on a valid order puts success="true" into the result text.
        EXPECT_EQ(text.find("success=\"true\"") != std::string::npos, testCase.successMarker) << text;
        if (testCase.successMarker) {
            // On success the result text starts with the signed order text.
            EXPECT_TRUE(text.starts_with(kOrderInfo));
        }
    }
}

TEST(SandboxPay, OutcomeWords) {
    // Only lower-case words are recognised; both "fail" and "failure" mean Failure, while a
    // capitalised or empty word gives no outcome.
    EXPECT_EQ(outcomeFromWord("success"), Outcome::Success);
    EXPECT_EQ(outcomeFromWord("fail"), Outcome::Failure);
    EXPECT_EQ(outcomeFromWord("failure"), Outcome::Failure);
    EXPECT_EQ(outcomeFromWord("cancel"), Outcome::Cancel);
    EXPECT_FALSE(outcomeFromWord("Success"));
    EXPECT_FALSE(outcomeFromWord(""));
}

}  // namespace
