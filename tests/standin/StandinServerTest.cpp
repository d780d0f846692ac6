/*
 * Runs StandinServer inside the test process on free loopback ports and checks its answers. These
 * cover the signed wxpay order, the shop error shape, the order text and digest from the alipay
 * route, and the update check. They also cover the archive built from the content folder and the
 * request log. SetUp fills the content folder with files, an empty folder and a symlink to a file
 * outside it. Each test calls startServer, which creates and starts the server and gathers its log
 * lines under a mutex, because the server's threads write them.
 */
#include "ArchiveBuilder.h"
#include "SameSecret.h"
#include "ShopAnswers.h"
#include "StandinServer.h"
#include "StandinTestSupport.h"
#include "UpdateAnswers.h"
#include "platform/foundation/Digest.h"

#include <gmock/gmock.h>
#include <httplib.h>

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>

namespace {
namespace fs = std::filesystem;
using nlohmann::json;
using standin_test::TemporaryFolder;
using standin_test::unzipEntries;
using testing::HasSubstr;
using testing::Not;

const std::string kUpdateKey = "0123456789abcdef0123456789abcdef";
const std::string kMerchantKey = "MerchantKey0123456789abcdefABCDE";

// Percent-encodes text as httplib would for a query value; used both for order numbers placed in a
// path and for unusual version strings.
std::string encoded(const std::string& text) {
    return httplib::detail::encode_query_param(text);
}

class StandinServerTest : public testing::Test {
protected:
    void SetUp() override {
        content.write("index.html", "<html>shop</html>");
        content.write("js/app.js", "var x = 1;\n");
        content.write("img/logo.txt", "logo");
        fs::create_directories(content.path() / "empty");
        outside.write("private.txt", "not for the archive");
        // A link to a file outside the content folder; the expected archive has no link.txt, so
        // the link must not be packed.
        fs::create_symlink(outside.path() / "private.txt", content.path() / "link.txt");
    }

    standin::StandinOptions optionsWith(bool broken = false) const {
        standin::StandinOptions options;
        // Port 0 lets the system choose free ports, read back through shopPort and updatePort once
        // the server has started.
        options.shopPort = 0;
        options.updatePort = 0;
        options.contentDir = content.path();
        options.version = "2.0.1";
        options.broken = broken;
        options.merchantKey = kMerchantKey;
        options.updateCheckKey = kUpdateKey;
        return options;
    }

    standin::StandinServer& startServer(bool broken = false) {
        // Replaces any earlier server. The log callback may run on server threads, hence the lock
        // around logLines.
        server = std::make_unique<standin::StandinServer>(optionsWith(broken), [this](const std::string& line) {
            std::lock_guard lock(logMutex);
            logLines.push_back(line);
        });
        server->start();
        return *server;
    }

    json getJson(int port, const std::string& target) {
        httplib::Client client("127.0.0.1", port);
        const auto response = client.Get(target);
        // Records a failure and returns null JSON when there is no answer or the status is not
        // 200; parse throws on a body that is not JSON.
        if (!response || response->status != 200) {
            ADD_FAILURE() << target << " gave no answer";
            return nullptr;
        }
        return json::parse(response->body);
    }

    std::string getArchive() {
        httplib::Client client("127.0.0.1", server->updatePort());
        const auto response = client.Get("/archives/web.zip");
        // An empty result means there was no answer or the status was not 200.
        return response && response->status == 200 ? response->body : std::string();
    }

    TemporaryFolder content;
    TemporaryFolder outside;
    std::mutex logMutex;
    std::vector<std::string> logLines;
    // Declared last so that it stops, and its threads stop logging, before
    // the members above go.
    std::unique_ptr<standin::StandinServer> server;
};

TEST_F(StandinServerTest, WeChatOrderIsSignedWithTheMerchantKeyOverItsSortedFields) {
    startServer();
    const json order =
        getJson(server->shopPort(), "/kvtws/v1/vomra/wxpay/native?out_trade_no=A1&access_token=tok&source=fdrap");

    ASSERT_TRUE(order.is_object());
    EXPECT_FALSE(order.contains("errors"));
    for (const char* key : {"appid", "mch_id", "noce_str", "prepay_id"}) {
        ASSERT_TRUE(order.contains(key) && order[key].is_string()) << key;
        EXPECT_FALSE(order[key].get<std::string>().empty()) << key;
    }
    // The four fields plus trade_type=APP, joined as key=value pairs with & in name order, then
    // key= and the merchant key; sign must be the upper-case hex MD5 of this text.
    const std::string signedText = "appid=" + order["appid"].get<std::string>() +
                                   "&mch_id=" + order["mch_id"].get<std::string>() +
                                   "&noce_str=" + order["noce_str"].get<std::string>() +
                                   "&prepay_id=" + order["prepay_id"].get<std::string>() +
                                   "&trade_type=APP&key=" + kMerchantKey;
    EXPECT_EQ(order["sign"], platform::md5UpperHex(signedText));
}

TEST_F(StandinServerTest, WeChatOrderRefusalsAnswerWithTheShopErrorShape) {
    startServer();
    struct Case {
        std::string query;
        std::string type;
    };
    // Each row breaks one of token, source and order number while the others stay valid, so the
    // expected type names the check that row hits.
    const Case cases[] = {
        {"out_trade_no=A1&access_token=&source=fdrap", "invalid access token"},
        {"out_trade_no=A1&source=fdrap", "invalid access token"},
        {"out_trade_no=A1&access_token=tok&source=other", "unknown source"},
        {"out_trade_no=A1&access_token=tok", "unknown source"},
        {"out_trade_no=&access_token=tok&source=fdrap", "unknown order"},
        {"out_trade_no=BAD42&access_token=tok&source=fdrap", "unknown order"},
        {"access_token=tok&source=fdrap", "unknown order"},
    };
    for (const Case& c : cases) {
        const json answer = getJson(server->shopPort(), "/kvtws/v1/vomra/wxpay/native?" + c.query);
        // The whole answer must equal shopError's shape. The type is also checked directly, so a
        // wrong shopError cannot hide a wrong type.
        EXPECT_EQ(answer, standin::shopError(c.type)) << c.query;
        EXPECT_EQ(answer["errors"]["error"]["type"], c.type) << c.query;
    }
}

TEST_F(StandinServerTest, AlipayOrderCarriesThePercentDecodedOrderNumber) {
    startServer();
    struct Case {
        std::string orderNumber;
        bool refused;
    };
    // Numbers containing /, ?, space, & or non-ASCII letters are encoded into the path and must
    // come back decoded inside quotes. A number with a double quote is refused, as is BAD7.
    const Case cases[] = {
        {"A1", false},
        {"a/b?c d&e", false},
        {"订单7", false},
        {"BAD7", true},
        {"x\"y", true},
    };
    for (const Case& c : cases) {
        const json answer =
            getJson(server->shopPort(), "/kvtws/v1/vomra/alipay/" + encoded(c.orderNumber) + "/aliPay");
        if (c.refused) {
            EXPECT_EQ(answer, standin::shopError("unknown order")) << c.orderNumber;
            continue;
        }
        ASSERT_TRUE(answer.is_array() && answer.size() == 2 && answer[0].is_string() && answer[1].is_string())
            << c.orderNumber;
        EXPECT_THAT(answer[0].get<std::string>(), HasSubstr("out_trade_no=\"" + c.orderNumber + "\""));
        // The second element is the SHA-256 hex of the first.
        EXPECT_EQ(answer[1], platform::sha256Hex(answer[0].get<std::string>()));
    }
}

TEST_F(StandinServerTest, UpdateCheckOffersTheArchiveOnlyForTheRightKeyAndAnotherVersion) {
    startServer();
    struct Case {
        std::string query;
        bool offered;
    };
    // Only the exact key with a version other than the offered 2.0.1 gets an offer; "(null)"
    // counts as another version. 2.0.1 with a trailing newline, a missing version, and a key one
    // character short or long are not offered.
    const Case cases[] = {
        {"secret_key=" + kUpdateKey + "&version_no=2.0.0", true},
        {"secret_key=" + kUpdateKey + "&version_no=" + encoded("(null)"), true},
        {"secret_key=" + kUpdateKey + "&version_no=2.0.1", false},
        {"secret_key=" + kUpdateKey + "&version_no=" + encoded("2.0.1\n"), false},
        {"secret_key=" + kUpdateKey, false},
        {"secret_key=ffffffffffffffffffffffffffffffff&version_no=2.0.0", false},
        {"secret_key=" + kUpdateKey.substr(1) + "&version_no=2.0.0", false},
        {"secret_key=" + kUpdateKey + "0&version_no=2.0.0", false},
        {"version_no=2.0.0", false},
    };
    for (const Case& c : cases) {
        const json answer = getJson(server->updatePort(), "/appVersion/version/checkUpload?" + c.query);
        // A refusal is an empty JSON object, not an error.
        const json expected = c.offered ? json{{"state", 1}, {"msg", server->archiveUrl()}} : json::object();
        EXPECT_EQ(answer, expected) << c.query;
    }
    EXPECT_EQ(server->archiveUrl(), "http://127.0.0.1:" + std::to_string(server->updatePort()) + "/archives/web.zip");
}

// When the configured key is empty or absent, nothing is offered, whatever version is asked.
TEST(UpdateCheckAnswer, WithoutAConfiguredKeyNothingIsOffered) {
    const standin::UpdateOffer offer{"2.0.1", "http://127.0.0.1:1/archives/web.zip", std::nullopt};
    EXPECT_EQ(standin::updateCheckAnswer(std::string(), std::string("1.0"), offer), json::object());
    EXPECT_EQ(standin::updateCheckAnswer(std::nullopt, std::string("1.0"), offer), json::object());
}

TEST_F(StandinServerTest, ArchiveHoldsTheContentTreeAndTheOfferedVersion) {
    startServer();
    const auto entries = unzipEntries(getArchive());

    ASSERT_TRUE(entries.has_value());
    // Folders are entries ending in "/", the empty one included. link.txt is left out, and a
    // version entry holding the offered version is added.
    const std::map<std::string, std::string> expected = {
        {"empty/", ""},           {"img/", ""},          {"img/logo.txt", "logo"},
        {"index.html", "<html>shop</html>"}, {"js/", ""}, {"js/app.js", "var x = 1;\n"},
        {"version", "2.0.1"},
    };
    EXPECT_EQ(*entries, expected);
}

TEST_F(StandinServerTest, ArchiveKeepsTheContentFoldersOwnVersionFile) {
    // A version file already in the content folder is packed as it is, newline included, in place
    // of the offered version.
    content.write("version", "9.9.9\n");
    startServer();
    const auto entries = unzipEntries(getArchive());

    ASSERT_TRUE(entries.has_value());
    EXPECT_EQ(entries->at("version"), "9.9.9\n");
}

TEST_F(StandinServerTest, BrokenArchiveCannotBeOpened) {
    startServer(/*broken=*/true);
    const std::string archive = getArchive();

    // The broken server still serves bytes, but minizip cannot read them as an archive.
    EXPECT_FALSE(archive.empty());
    EXPECT_FALSE(unzipEntries(archive).has_value());
}

TEST_F(StandinServerTest, UnreadableContentFolderFailsAtStart) {
    standin::StandinOptions options = optionsWith();
    options.contentDir = content.path() / "missing";
    // The constructor itself checks the content folder, before start is ever called.
    EXPECT_THROW(standin::StandinServer(options, [](const std::string&) {}), std::runtime_error);
}

TEST_F(StandinServerTest, RequestLogNamesPathsButNeverQueryValues) {
    startServer();
    getJson(server->shopPort(), "/kvtws/v1/vomra/wxpay/native?out_trade_no=A1&access_token=token-77&source=fdrap");
    getJson(server->updatePort(), "/appVersion/version/checkUpload?secret_key=" + kUpdateKey + "&version_no=1");
    // After stop, the test expects no more lines, so it can read the list under the lock.
    server->stop();

    std::lock_guard lock(logMutex);
    // Each line gives server, method, path and status, with the query left out.
    EXPECT_THAT(logLines, testing::ElementsAre("shop GET /kvtws/v1/vomra/wxpay/native 200",
                                               "update GET /appVersion/version/checkUpload 200"));
    for (const std::string& line : logLines) {
        EXPECT_THAT(line, Not(HasSubstr("token-77")));
        EXPECT_THAT(line, Not(HasSubstr(kUpdateKey)));
    }
}

TEST(SameSecret, ComparesWholeTexts) {
    EXPECT_TRUE(standin::sameSecret("abc", "abc"));
    EXPECT_TRUE(standin::sameSecret("", ""));
    EXPECT_FALSE(standin::sameSecret("abc", "abd"));
    // Texts of different lengths differ even when one is a prefix of the other.
    EXPECT_FALSE(standin::sameSecret("abc", "ab"));
    EXPECT_FALSE(standin::sameSecret("ab", "abc"));
    EXPECT_FALSE(standin::sameSecret("", "a"));
}

}  // namespace
