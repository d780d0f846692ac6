/*
 * PaymentsTest builds each test's world in SetUp: it points the main bundle at a temporary
 * package, writes Info.plist, settings.json with the shop server's URL and the user-only secrets
 * file, then installs fresh headless WeChat and Alipay clients. ShopServer answers every GET with
 * one canned body and records each request, parsed with split and percentDecode, so tests can
 * check exactly what a plug-in sent. startPlugin attaches a plug-in to the shared
 * PageCommandDelegate, and pagePays marks a callback as waiting before it calls pay, so sendResult
 * can tell which answers reached the page. TearDown uninstalls both clients so that no test sees
 * another test's client.
 */
#pragma once
// What the payment tests share: an application package and FENDARO_HOME in a
// temporary folder, a shop server on 127.0.0.1 that records every request, the
// headless WeChat and Alipay clients, and a command delegate that plays the
// page: it knows which callback identifiers are still waiting for an answer.
#include "platform/alipay/HeadlessAlipayClient.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/shell/CommandDelegate.h"
#include "platform/shell/PluginCommand.h"
#include "platform/ui/AlertRecording.h"
#include "platform/wechat/HeadlessWeChatClient.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace payments_test {

// The app id is registered with the headless WeChat client and is also the WeChat URL scheme;
// kMerchantKey goes into the secrets file.
inline constexpr const char* kWeChatAppId = "wx5a7d0c1e2f3b4a59";
inline constexpr const char* kAlipayScheme = "FendaroAlipay";
inline constexpr const char* kMerchantKey = "Q7mZ2xK9pL4vN8cR1tY6wB3sD5fG0hJa";

// Only a % followed by two hex digits is decoded, so "100%" and "%zz" are copied unchanged, and
// "%2F" becomes "/". Multi-byte text comes back byte by byte.
inline std::string percentDecode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Empty parts are kept: "/a/b" gives "", "a", "b", and "" gives one empty part. For the last part,
// end is npos, and substr clamps the length to the rest of the text.
inline std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// One request as it reached the shop server, read from its raw target.
struct RecordedRequest {
    std::string method;
    std::string target;
    std::vector<std::string> rawPathSegments;  // still percent-encoded
    std::vector<std::pair<std::string, std::string>> query;  // decoded, in order
};

// The handler runs on the server's thread, so every member it shares with the test is read and
// written under mutex_.
class ShopServer {
public:
    ShopServer() {
        // Every GET, whatever its path, is recorded and gets the current status and body.
        server_.server().Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex_);
            requests_.push_back(recorded(request));
            response.status = status_;
            response.set_content(body_, "application/json");
        });
        server_.start();
    }

    std::string baseUrl() const { return server_.url("/"); }
    // Takes effect only for requests that arrive after this call.
    void answerWith(std::string body, int status = 200) {
        std::lock_guard lock(mutex_);
        body_ = std::move(body);
        status_ = status;
    }
    std::vector<RecordedRequest> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    // The path is split before the first '?', so "/kvtws/v1/x" gives "", "kvtws", "v1", "x". Query
    // pairs are split on '&' before decoding, so an encoded %26 stays inside one value; a pair
    // without '=' gets an empty value.
    static RecordedRequest recorded(const httplib::Request& request) {
        RecordedRequest recorded{request.method, request.target, {}, {}};
        const auto question = request.target.find('?');
        recorded.rawPathSegments = split(request.target.substr(0, question), '/');
        if (question == std::string::npos) return recorded;
        for (const auto& pair : split(request.target.substr(question + 1), '&')) {
            const auto equals = pair.find('=');
            recorded.query.emplace_back(percentDecode(pair.substr(0, equals)),
                                        equals == std::string::npos ? "" : percentDecode(pair.substr(equals + 1)));
        }
        return recorded;
    }

    fendaro::test::LocalHttpServer server_;
    mutable std::mutex mutex_;
    int status_ = 200;
    std::string body_ = "{}";
    std::vector<RecordedRequest> requests_;
};

// What the page sees: an answer reaches a callback only while it is waiting;
// an answer without keep-callback retires it.
class PageCommandDelegate : public CommandDelegate {
public:
    // callbackId is empty when the command has none; reachedPage is false for an answer to a
    // callback that is not waiting.
    struct Delivery {
        std::optional<std::string> callbackId;
        CommandStatus status;
        nlohmann::json message;
        bool reachedPage;
    };

    // The page calls an action with this callback identifier.
    void pageCalls(const std::string& callbackId) { waiting_.insert(callbackId); }

    // Every delivery is recorded, reached or not; keepCallback leaves the callback waiting for
    // further answers.
    void sendResult(const PluginResult& result, const PluginCommand& command) override {
        const auto& callbackId = command.callbackId;
        const bool reached = callbackId && waiting_.count(*callbackId) != 0;
        if (reached && !result.keepCallback) waiting_.erase(*callbackId);
        deliveries_.push_back({callbackId, result.status, result.message, reached});
    }

    const std::vector<Delivery>& deliveries() const { return deliveries_; }
    std::vector<Delivery> reachedPage() const {
        std::vector<Delivery> reached;
        for (const auto& delivery : deliveries_)
            if (delivery.reachedPage) reached.push_back(delivery);
        return reached;
    }
    // Forgets deliveries only; callbacks still waiting stay waiting.
    void clear() { deliveries_.clear(); }

private:
    std::set<std::string> waiting_;
    std::vector<Delivery> deliveries_;
};

// Which URL types the package's Info.plist declares.
struct UrlTypes {
    // Both URL types are declared by default; an empty optional leaves that entry out.
    std::optional<std::string> wechatScheme = kWeChatAppId;
    std::optional<std::string> alipayScheme = kAlipayScheme;
};

class PaymentsTest : public ::testing::Test {
protected:
    ui::AlertRecording alertRecording_;

    // The bundle path is set first, so the files written next land in the package the shell reads.
    void SetUp() override {
        platform::Bundle::setMainPath(package_.path());
        writeInfoPlist({});
        writeSettings(nlohmann::json{{"shopServerBaseUrl", shop_.baseUrl()}});
        writeSecrets(nlohmann::json{{"wechatPayMerchantKey", kMerchantKey}});

        wechat_ = std::make_shared<HeadlessWeChatClient>();
        wechat_->registerClient(kWeChatAppId, "tarnlink");
        // Registered and marked as installed, so the WeChat plug-in finds a usable client.
        wechat_->setInstalled(true);
        WeChatClient::install(wechat_);
        alipay_ = std::make_shared<HeadlessAlipayClient>();
        AlipayClient::install(alipay_);
        page_ = std::make_shared<PageCommandDelegate>();
        ui::shownAlerts().clear();
    }

    void TearDown() override {
        WeChatClient::install(nullptr);
        AlipayClient::install(nullptr);
        ui::shownAlerts().clear();
    }

    // The CFBundleURLTypes key is written only when at least one scheme is given:
    // UrlTypes{std::nullopt, std::nullopt} yields a plist with CFBundleVersion alone.
    void writeInfoPlist(const UrlTypes& types) {
        std::string entries;
        auto add = [&](const char* name, const std::optional<std::string>& scheme) {
            if (!scheme) return;
            entries += "<dict><key>CFBundleURLName</key><string>" + std::string(name) +
                       "</string><key>CFBundleURLSchemes</key><array><string>" + *scheme +
                       "</string></array></dict>";
        };
        add("Wechat", types.wechatScheme);
        add("Alipay", types.alipayScheme);
        fendaro::test::writeFile(
            package_ / "Info.plist",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
            "<key>CFBundleVersion</key><string>7</string>" +
                (entries.empty() ? "" : "<key>CFBundleURLTypes</key><array>" + entries + "</array>") +
                "</dict></plist>\n");
    }

    void writeSettings(const nlohmann::json& settings) {
        fendaro::test::writeFile(package_ / "settings.json", settings.dump());
    }

    // The user-only secrets file of FENDARO_HOME.
    void writeSecrets(const nlohmann::json& secrets) {
        const auto path = home_ / "config/secrets.json";
        fendaro::test::writeFile(path, secrets.dump());
        // Narrowed to owner read and write only after the file is written.
        std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }

    // A plug-in as the shell makes it: owned, attached, started.
    template <class PluginClass>
    std::shared_ptr<PluginClass> startPlugin() {
        auto plugin = std::make_shared<PluginClass>();
        plugin->attach(page_, {}, {});
        plugin->onPluginStart();
        return plugin;
    }

    // The page calls `pay` with these arguments under a new callback identifier.
    template <class PluginClass>
    std::string pagePays(PluginClass& plugin, nlohmann::json arguments) {
        // Identifiers run Pay1, Pay2, … within one test; each is marked waiting before pay so that
        // a synchronous answer counts.
        const auto callbackId = "Pay" + std::to_string(++calls_);
        page_->pageCalls(callbackId);
        plugin.pay(PluginCommand{callbackId, "Pay", "pay", std::move(arguments)});
        return callbackId;
    }

    // home_ is declared before homeEnv_, which reads its path during construction; all these
    // members exist before SetUp runs.
    fendaro::test::TempDir home_{"fendaro-payments-home"};
    fendaro::test::TempDir package_{"fendaro-payments-package"};
    fendaro::test::ScopedEnv homeEnv_{"FENDARO_HOME", home_.path().c_str()};
    fendaro::test::ScopedEnv keyEnv_{"FENDARO_WECHATPAYMERCHANTKEY", nullptr};
    ShopServer shop_;
    std::shared_ptr<HeadlessWeChatClient> wechat_;
    std::shared_ptr<HeadlessAlipayClient> alipay_;
    std::shared_ptr<PageCommandDelegate> page_;
    int calls_ = 0;
};

}  // namespace payments_test
