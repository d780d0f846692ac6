// The pay request signer against digests computed apart from it (md5sum over
// the spelled-out text), and what it hands to the WeChat client.
#include "Plugins/wechatpay/WXPayRequest.h"
#include "platform/foundation/FixedWallClock.h"
#include "platform/wechat/HeadlessWeChatClient.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

namespace {

// Checks WXPayRequest's signer. createMd5Sign keeps the non-empty pairs except "sign" and "key",
// orders them by signKeyComparator, and appends key=<partner key>. The result is compared with
// upper-case MD5 digests worked out separately over the text in each comment. onceAgainSign and
// payRequestSendWithKey map the server order's four texts onto six client entries, take the time
// from the clock, sign, and send to the WeChat client installed by the fixture. A FixedWallClock
// makes the timestamp, and with it the digest, reproducible.
constexpr const char* kKey = "abcdefghijklmnopqrstuvwxyz012345";

struct SignCase {
    const char* name;
    nlohmann::json dict;
    const char* expectedDigest;  // md5sum of the text in the comment, upper case
};

class CreateMd5SignTest : public ::testing::TestWithParam<SignCase> {};

TEST_P(CreateMd5SignTest, DigestsTheSortedPairsAndTheKey) {
    WXPayRequest request;
    request.setPartnerKey(kKey);
    EXPECT_EQ(request.createMd5Sign(GetParam().dict), GetParam().expectedDigest);
}

// The digit-run case orders K1 before k1, so upper case comes first, and k9 before k10, since
// digit runs compare by value.
INSTANTIATE_TEST_SUITE_P(
    KnownAnswers, CreateMd5SignTest,
    ::testing::Values(
        // appid=a1&noncestr=x1&package=Sign=WXPay&partnerid=m1&prepayid=p1&timestamp=123&key=<key>
        SignCase{"WorkedExample",
                 {{"appid", "a1"}, {"noncestr", "x1"}, {"package", "Sign=WXPay"}, {"partnerid", "m1"},
                  {"prepayid", "p1"}, {"timestamp", "123"}},
                 "293954A5AEF12F4FAC8CB523285018DB"},
        // appid=a1&package=Sign=WXPay&partnerid=m1&prepayid=p1&timestamp=123&key=<key>
        SignCase{"EmptyValueLeavesItsPairOut",
                 {{"appid", "a1"}, {"noncestr", ""}, {"package", "Sign=WXPay"}, {"partnerid", "m1"},
                  {"prepayid", "p1"}, {"timestamp", "123"}},
                 "DB889D217ECD4B72A6FAF8F442849EAE"},
        // appid=a1&key=<key>
        SignCase{"SignAndKeyEntriesLeftOut",
                 {{"appid", "a1"}, {"sign", "0123456789ABCDEF0123456789ABCDEF"}, {"key", "other"}},
                 "1E920512667E0D61F785E02EA229A3FE"},
        // K1=c&k1=d&k9=a&k10=b&key=<key>
        SignCase{"DigitRunsByValueUpperCaseFirst", {{"k10", "b"}, {"k9", "a"}, {"K1", "c"}, {"k1", "d"}},
                 "271FD1DF84B4D64F8E200A9D054902CA"},
        // key=<key>
        SignCase{"EmptyDictionary", nlohmann::json::object(), "E24C4F24E6E2B0017DAB2B0401FD84D1"},
        // body=中文 商品&key=<key>  (UTF-8 bytes, nothing escaped)
        SignCase{"ValuesGoInUnescaped", {{"body", "中文 商品"}}, "2CD0DCF3A47E4A372D93229181D28717"}),
    fendaro::test::CaseName());

struct OrderCase {
    const char* first;
    const char* second;
    int expected;
};

// Digit runs compare as numbers: k007 is below k8 because 7 < 8, and v1.10 is above v1.9. A string
// that is a prefix of another comes first.
TEST(SignKeyComparatorTest, ComparesCaseSensitivelyWithNumericRuns) {
    const OrderCase cases[] = {
        {"k9", "k10", -1},   {"k10", "k9", 1},       {"K1", "k1", -1},        {"appid", "appid", 0},
        {"a", "ab", -1},     {"timestamp", "sign", 1}, {"k2x", "k10a", -1},   {"noncestr", "package", -1},
        {"v1.10", "v1.9", 1}, {"k007", "k8", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WXPayRequest::signKeyComparator(c.first, c.second), c.expected) << c.first << " vs " << c.second;
    }
}

class PayRequestTest : public ::testing::Test {
protected:
    // The client is installed globally, so TearDown must remove it again.
    void SetUp() override {
        client_ = std::make_shared<HeadlessWeChatClient>();
        client_->registerClient("wx0", "tarnlink");
        client_->setInstalled(true);
        WeChatClient::install(client_);
    }
    void TearDown() override {
        WeChatClient::install(nullptr);
    }

    // sign, total_fee and return_code are extra fields that must not enter the signed text.
    static nlohmann::json serverOrder() {
        return {{"appid", "wx0"},         {"noce_str", "n0"}, {"mch_id", "1900000109"}, {"prepay_id", "wx2017"},
                {"sign", "SERVERSIGN"},  {"total_fee", "1"}, {"return_code", "SUCCESS"}};
    }

    std::shared_ptr<HeadlessWeChatClient> client_;
};

TEST_F(PayRequestTest, SignsOnlyTheSixClientEntriesAndSendsThemAll) {
    platform::FixedWallClock clock(1700000000);
    WXPayRequest request;
    request.setPartnerKey(kKey);

    // appid stays appid, noce_str becomes noncestr, mch_id becomes partnerid and prepay_id becomes
    // prepayid. package is the fixed Sign=WXPay, and timestamp is the clock's seconds as text.
    const auto signedDict = request.onceAgainSign(serverOrder());
    // appid=wx0&noncestr=n0&package=Sign=WXPay&partnerid=1900000109&prepayid=wx2017&timestamp=1700000000&key=<key>
    const nlohmann::json expected = {{"appid", "wx0"},       {"noncestr", "n0"},         {"package", "Sign=WXPay"},
                                     {"partnerid", "1900000109"}, {"prepayid", "wx2017"}, {"timestamp", "1700000000"},
                                     {"sign", "C5575EBD74AE342113C4A9D0EF646151"}};
    EXPECT_EQ(signedDict, expected);

    ASSERT_NE(WXPayRequest::payRequestSendWithKey(kKey, serverOrder()), nullptr);
    ASSERT_EQ(client_->sentMessages().size(), 1u);
    const auto& message = client_->sentMessages().front();
    // The message's openId carries the order's appid.
    EXPECT_EQ(message.openId, "wx0");
    EXPECT_EQ(message.partnerId, "1900000109");
    EXPECT_EQ(message.prepayId, "wx2017");
    EXPECT_EQ(message.nonceStr, "n0");
    EXPECT_EQ(message.timeStamp, 1700000000u);
    EXPECT_EQ(message.package, "Sign=WXPay");
    EXPECT_EQ(message.sign, "C5575EBD74AE342113C4A9D0EF646151");
}

TEST_F(PayRequestTest, EmptyNonceTravelsButIsNotSigned) {
    platform::FixedWallClock clock(123);
    const nlohmann::json order = {{"appid", "a1"}, {"noce_str", ""}, {"mch_id", "m1"}, {"prepay_id", "p1"}};
    ASSERT_NE(WXPayRequest::payRequestSendWithKey(kKey, order), nullptr);
    ASSERT_EQ(client_->sentMessages().size(), 1u);
    EXPECT_EQ(client_->sentMessages().front().nonceStr, "");
    // This is the same digest as EmptyValueLeavesItsPairOut, since an empty nonce leaves the same
    // text: appid a1, timestamp 123, partner m1, prepay p1.
    EXPECT_EQ(client_->sentMessages().front().sign, "DB889D217ECD4B72A6FAF8F442849EAE");
}

TEST_F(PayRequestTest, TimeStampTextAndFieldCarryTheSameSecondsPast2038) {
    // 2147483648 is 2^31, one past the largest signed 32-bit value, so both the text and the
    // numeric field must hold all the bits.
    platform::FixedWallClock clock(2147483648);
    ASSERT_NE(WXPayRequest::payRequestSendWithKey(kKey, serverOrder()), nullptr);
    ASSERT_EQ(client_->sentMessages().size(), 1u);
    EXPECT_EQ(client_->sentMessages().front().timeStamp, 2147483648u);
    // ...&timestamp=2147483648&key=<key>
    EXPECT_EQ(client_->sentMessages().front().sign, "2CBC11D9856E94A23E181CE6C58112FD");
}

TEST_F(PayRequestTest, ReadsTheRealClockOncePerPayment) {
    const auto before = std::time(nullptr);
    ASSERT_NE(WXPayRequest::payRequestSendWithKey(kKey, serverOrder()), nullptr);
    const auto after = std::time(nullptr);
    ASSERT_EQ(client_->sentMessages().size(), 1u);
    // With the real clock, the sent stamp must fall between the two time reads around the call.
    const auto stamp = static_cast<std::time_t>(client_->sentMessages().front().timeStamp);
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
}

TEST_F(PayRequestTest, OrderWithoutTheFourTextsSignsAndSendsNothing) {
    const auto complete = serverOrder();
    std::vector<nlohmann::json> orders;
    // Each of the four texts is tried missing, as a number and as null, making twelve orders; an
    // array order is added after.
    for (const char* key : {"appid", "noce_str", "mch_id", "prepay_id"}) {
        auto missing = complete;
        missing.erase(key);
        orders.push_back(missing);
        auto number = complete;
        number[key] = 42;
        orders.push_back(number);
        auto null = complete;
        null[key] = nullptr;
        orders.push_back(null);
    }
    orders.push_back(nlohmann::json::array({"appid"}));
    for (const auto& order : orders) {
        EXPECT_EQ(WXPayRequest::payRequestSendWithKey(kKey, order), nullptr) << order.dump();
    }
    EXPECT_TRUE(client_->sentMessages().empty());
}

}  // namespace
