// Payments as a user makes them on the desktop: the real program on a virtual
// display and its own D-Bus session, the stand-in shop server, and the sandbox
// payment program registered as the payment applications' handler in a fresh
// XDG_DATA_HOME. The sandbox answers by opening the return URL, which starts
// `fendaro URL`, which hands the URL to the running instance.
#include "tests/e2e/ChildProcess.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <regex>
#include <thread>

using fendaro::test::ChildProcess;
using fendaro::test::readFile;
using fendaro::test::TempDir;
using fendaro::test::writeFile;
using nlohmann::json;
using testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

constexpr const char* kMerchantKey = "e2eMerchantKey0123456789abcdefAB";
// The application's other secrets, given in its environment as well.
const std::map<std::string, std::string> kOtherSecrets = {{"FENDARO_UPDATECHECKKEY", "e2eUpdateCheckKey4f1c"},
                                                          {"FENDARO_SHAREAPPKEY", "e2oSlzzuBarLmh5n6r"},
                                                          {"FENDARO_WECHATAPPSECRET", "e2eWeChatAppSecret7b3a"}};
// A single bound for every wait on a payment: PageReports::waitFor, the log waits for the
// sandbox's order line, and the cookie tests' polling loop.
constexpr auto kPaymentDeadline = std::chrono::seconds(60);

// What the page saw: one report per answered pay call, posted to a server of
// the test; the page starts its next payment once the report is taken.
class PageReports {
public:
    // `afterReport(n)` runs before the n-th report (from 1) is answered.
    explicit PageReports(std::function<void(std::size_t)> afterReport) : afterReport_(std::move(afterReport)) {
        // A zero keep-alive timeout, so no idle page connection stays open between reports.
        server_.server().set_keep_alive_timeout(0);
        // Runs on a server thread, and the HTTP answer goes out only when this handler returns.
        // The page awaits that answer before its next pay call, so the outcome for the next step
        // is written before the next payment starts.
        server_.server().Post("/report", [this](const httplib::Request& request, httplib::Response&) {
            std::size_t count = 0;
            {
                std::lock_guard lock(mutex_);
                // Parsed without exceptions, so a malformed body still counts as a report (as a
                // discarded value) rather than throwing on the server thread.
                reports_.push_back(json::parse(request.body, nullptr, false));
                count = reports_.size();
            }
            // Called after the lock is released, so the callback can write files without blocking
            // waitFor or current.
            afterReport_(count);
            changed_.notify_all();
        });
        server_.start();
    }

    // Embedded in the start page by writePage as the target of every report.
    std::string url() const { return server_.url("/report"); }

    // Returns every report so far once at least `count` have arrived or kPaymentDeadline has
    // passed. After a timeout the result is shorter, which the callers catch with ASSERT_EQ on its
    // size.
    std::vector<json> waitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, kPaymentDeadline, [&] { return reports_.size() >= count; });
        return reports_;
    }

    // A snapshot taken without waiting, used to show that no report came at all.
    std::vector<json> current() {
        std::lock_guard lock(mutex_);
        return reports_;
    }

private:
    // Called with the new total count after each report is stored.
    std::function<void(std::size_t)> afterReport_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<json> reports_;
    // Declared last, so it is constructed after the members its handler touches and destroyed
    // before them.
    fendaro::test::LocalHttpServer server_;
};

class PaymentRunTest : public testing::Test {
protected:
    void SetUp() override {
        // The handler registration goes into data_, the same XDG_DATA_HOME that startApplication
        // gives the application, so the return URL finds the sandbox there.
        ChildProcess registration({REGISTER_SCRIPT, FENDARO_BUILD_DIR}, {{"XDG_DATA_HOME", data_.path()}},
                                  work_ / "register.log");
        // A failed registration stops the test with the script's log.
        ASSERT_EQ(registration.waitForExit(), 0) << registration.log();
        // Must come before settings.json is written, because the settings need shopBaseUrl_.
        startShopServer();
        // The packaged bundle is copied so that settings, config and page can be rewritten without
        // touching the build output.
        fs::copy(FENDARO_PACKAGE, package_, fs::copy_options::recursive);
        writeFile(fs::path(package_) / "settings.json",
                  json{{"shopServerBaseUrl", shopBaseUrl_}, {"updateServerUrl", "http://127.0.0.1:9/"}}.dump());
        // Starts out empty: while the file holds no word, the sandbox keeps waiting, and the
        // secrets and restart tests rely on this.
        writeFile(outcomeFile_, "");
        writeFile(sandboxSecrets_, json{{"wechatPayMerchantKey", kMerchantKey}}.dump());
        // Only the owner may read or write the key file.
        fs::permissions(sandboxSecrets_, fs::perms::owner_read | fs::perms::owner_write);
    }

    void startShopServer() {
        shop_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{STANDIN_PROGRAM, "--shop-port", "0", "--update-port", "0"},
            std::map<std::string, std::string>{{"FENDARO_WECHATPAYMERCHANTKEY", kMerchantKey}}, work_ / "shop.log");
        // The update-archive line is taken as the end of the start-up output; the shop line must
        // already be in the log by then.
        ASSERT_TRUE(shop_->waitForLog("update archive: ")) << shop_->log();
        std::smatch match;
        const std::string log = shop_->log();
        ASSERT_TRUE(std::regex_search(log, match, std::regex("shop server: (http://127\\.0\\.0\\.1:[0-9]+/)")));
        shopBaseUrl_ = match[1];
    }

    // The start page pays each step in turn and reports every answer.
    void writePage(const json& steps) {
        // The steps and the report URL are embedded as JSON literals, so they arrive quoted. Each
        // pay call resolves with {order: args[0], status: OK or Error, message}, where an
        // undefined message becomes null. The loop awaits each report before starting the next
        // payment.
        writeFile(fs::path(package_) / "www" / "index.html",
                  "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><script>"
                  "var steps = " + steps.dump() + ";"
                  "function report(entry) {"
                  "  return fetch(" + json(reports_.url()).dump() + ","
                  "    {method: 'POST', mode: 'no-cors', body: JSON.stringify(entry)}); }"
                  "function pay(step) { return new Promise(function (resolve) {"
                  "  function answer(status) { return function (message) {"
                  "    resolve({order: step.args[0], status: status, message: message === undefined ? null : message});"
                  "  }; }"
                  "  fendaro.exec(step.service, 'pay', step.args, answer('OK'), answer('Error')); }); }"
                  "(async function () { for (const step of steps) { await report(await pay(step)); } })();"
                  "</script></body></html>");
        // A fresh web-content cache, seeded from this page.
        fs::remove_all(fs::path(home_.path()) / "Library" / "Caches" / "www");
    }

    // Overwrites the whole file with a single word, which the sandbox reads for its next payment.
    void setOutcome(const std::string& word) { writeFile(outcomeFile_, word); }

    std::unique_ptr<ChildProcess> startApplication(const std::string& logName,
                                                   std::map<std::string, std::string> environment = {}) {
        // map::insert keeps keys that are already present, so variables passed by the caller win
        // over these defaults.
        environment.insert({{"FENDARO_HOME", home_.path()},
                            {"XDG_DATA_HOME", data_.path()},
                            {"XDG_CONFIG_HOME", config_.path()},
                            {"FENDARO_WECHATPAYMERCHANTKEY", kMerchantKey},
                            {"FENDARO_SANDBOX_OUTCOME_FILE", outcomeFile_},
                            {"FENDARO_SANDBOX_SECRETS_FILE", sandboxSecrets_},
                            {"NO_AT_BRIDGE", "1"}});
        // Runs the copied package through --bundle, with its output captured in the named log in
        // work_.
        return std::make_unique<ChildProcess>(std::vector<std::string>{FENDARO_PROGRAM, "--bundle", package_},
                                              environment, work_ / logName);
    }

    TempDir home_{"fendaro-pay-home"};
    TempDir data_{"fendaro-pay-data"};
    TempDir config_{"fendaro-pay-config"};
    TempDir work_{"fendaro-pay-work"};
    // Built from work_, which is declared earlier and therefore constructed first.
    std::string package_ = work_ / "package";
    std::string outcomeFile_ = work_ / "outcome";
    std::string sandboxSecrets_ = work_ / "sandbox-secrets.json";
    std::string shopBaseUrl_;
    std::unique_ptr<ChildProcess> shop_;
    // The sandbox reads the next outcome once the page has reported the last answer.
    std::vector<std::string> outcomes_;
    // After report n, writes outcomes_[n], the outcome of payment n+1. For {"success", "fail"}:
    // the test writes "success" first, report 1 writes "fail", and report 2 writes nothing because
    // 2 is not below 2. Declared last, so it is destroyed before outcomes_ and outcomeFile_.
    PageReports reports_{[this](std::size_t count) {
        if (count < outcomes_.size()) setOutcome(outcomes_[count]);
    }};
};

// One entry of the page's steps array: the plug-in name and the arguments of its pay call, with
// the order id first.
json payStep(const std::string& service, const json& args) { return {{"service", service}, {"args", args}}; }

// The report object the page posts, in the same shape, so tests can compare whole JSON values.
json answer(const std::string& order, const std::string& status, const json& message) {
    return {{"order", order}, {"status", status}, {"message", message}};
}

TEST_F(PaymentRunTest, WeChatPayAnswersTheCodeThatTheWeChatApplicationReturned) {
    // Only the first outcome is written here; the second follows the first report.
    outcomes_ = {"success", "fail"};
    setOutcome(outcomes_[0]);
    writePage(json::array({payStep("WechatPay", {"E2E-W1", "token-1"}), payStep("WechatPay", {"E2E-W2", "token-1"})}));
    auto app = startApplication("app.log");

    auto reports = reports_.waitFor(2);
    ASSERT_EQ(reports.size(), 2u) << app->log();
    // The success outcome gives OK with message "0", and the fail outcome gives Error with "-1".
    EXPECT_EQ(reports[0], answer("E2E-W1", "OK", "0"));
    EXPECT_EQ(reports[1], answer("E2E-W2", "Error", "-1"));
    // The sandbox checked the signature against the merchant key of its file: a
    // mismatch would have failed the first payment.
    EXPECT_THAT(app->log(), HasSubstr("fendaro-sandbox-pay: success, returned to wx0123456789abcdef"));
    // The log must name neither a refused request nor an unchecked signature.
    EXPECT_THAT(app->log(), testing::Not(HasSubstr("refused")));
    EXPECT_THAT(app->log(), testing::Not(HasSubstr("signature not checked")));
    // The application must also end with status 0 when it is terminated.
    EXPECT_EQ(app->terminate(), 0) << app->log();
}

TEST_F(PaymentRunTest, AlipayAnswersOkOnlyForAPaidOrder) {
    outcomes_ = {"success", "cancel"};
    setOutcome(outcomes_[0]);
    writePage(json::array({payStep("Alipay", {"E2E-A1"}), payStep("Alipay", {"E2E-A2"})}));
    auto app = startApplication("app.log");

    auto reports = reports_.waitFor(2);
    ASSERT_EQ(reports.size(), 2u) << app->log();
    // Alipay answers carry no message, which the page reports as null.
    EXPECT_EQ(reports[0], answer("E2E-A1", "OK", nullptr));
    EXPECT_EQ(reports[1], answer("E2E-A2", "Error", nullptr));
    // The application's log must hold this resultStatus entry from the second payment.
    EXPECT_THAT(app->log(), HasSubstr("\"resultStatus\":\"6001\""));
    EXPECT_EQ(app->terminate(), 0) << app->log();
}

// The application ends while the user is still paying in Alipay; the return
// reaches the next run, whose Alipay client holds no pay callback: the result
// goes out as "AlipayReturnCode" to the plug-in, which has no pay call to answer.
TEST_F(PaymentRunTest, AnAlipayReturnAfterARestartReachesThePluginButNoPage) {
    // With the Alipay plug-in loaded at start, it exists in the second run even though that run's
    // page never calls pay.
    json configuration = json::parse(readFile(fs::path(package_) / "config.json"));
    configuration["plugins"]["Alipay"]["onload"] = true;
    writeFile(fs::path(package_) / "config.json", configuration.dump());
    writePage(json::array({payStep("Alipay", json::array({"E2E-A3"}))}));
    auto first = startApplication("first.log");
    // The outcome file is still empty, so the sandbox holds the order and waits.
    ASSERT_TRUE(first->waitForLog("fendaro-sandbox-pay: Alipay: order partner=", kPaymentDeadline)) << first->log();
    // Ends the first run while its payment is still open.
    EXPECT_EQ(first->terminate(), 0) << first->log();

    // The second run's page makes no pay call.
    writePage(json::array());
    auto second = startApplication("second.log");
    // The outcome is written only after the second instance has loaded its page, so the sandbox's
    // return URL reaches that instance.
    ASSERT_TRUE(second->waitForLog("Page loaded: ")) << second->log();
    setOutcome("success");

    // Prints both logs on failure, since the return began in the first run.
    ASSERT_TRUE(second->waitForLog("回调结果resultDic是---", kPaymentDeadline)) << second->log() << first->log();
    EXPECT_THAT(second->log(), HasSubstr("_____________未处理：FendaroAlipay://safepay/?resultStatus=9000&result="));
    EXPECT_THAT(second->log(), HasSubstr("\"resultStatus\":\"9000\""));
    // The page made no pay call, so nothing may be reported.
    EXPECT_TRUE(reports_.current().empty());
    EXPECT_EQ(second->terminate(), 0) << second->log();
}

// The executable's file name of every process that holds `marker` in the
// environment it started with, as any process of the user can read it.
std::map<pid_t, std::string> processesWithEnvironment(const std::string& marker) {
    std::map<pid_t, std::string> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        // Skips /proc entries that are not process ids, such as "self".
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code error;
        // Processes that cannot be read or have ended set the error and are skipped.
        const std::string program = fs::read_symlink(entry.path() / "exe", error).filename();
        if (!error && readFile(entry.path() / "environ").find(marker) != std::string::npos)
            found[std::stoi(name)] = program;
    }
    return found;
}

TEST_F(PaymentRunTest, SecretsStayInTheApplicationAndLeaveItsVisibleEnvironment) {
    writePage(json::array({payStep("Alipay", {"E2E-A4"})}));
    auto app = startApplication("app.log", kOtherSecrets);
    // The sandbox waits for an outcome and stays alive meanwhile.
    ASSERT_TRUE(app->waitForLog("fendaro-sandbox-pay: Alipay: order partner=", kPaymentDeadline)) << app->log();

    // The trailing NUL marks the end of an environ entry, so a different home path that merely
    // starts with this one does not match.
    auto processes = processesWithEnvironment("FENDARO_HOME=" + home_.path() + '\0');
    std::vector<std::string> programs;
    for (const auto& [pid, program] : processes) {
        programs.push_back(program);
        const std::string environment = readFile("/proc/" + std::to_string(pid) + "/environ");
        // Neither the merchant key nor any of the other secrets may appear in the start
        // environment of any process started with this home.
        EXPECT_THAT(environment, testing::Not(HasSubstr(kMerchantKey))) << program;
        for (const auto& [variable, value] : kOtherSecrets)
            EXPECT_THAT(environment, testing::Not(HasSubstr(value))) << program << " " << variable;
    }
    // These four programs must be among the matches, so the check covered the web processes and
    // the sandbox too.
    EXPECT_THAT(programs, testing::IsSupersetOf({"fendaro", "WebKitWebProcess", "WebKitNetworkProcess",
                                                 "fendaro-sandbox-pay"}));

    // Lets the waiting sandbox finish, so the page reports once before the application is ended.
    setOutcome("cancel");
    EXPECT_EQ(reports_.waitFor(1).size(), 1u) << app->log();
    EXPECT_EQ(app->terminate(), 0) << app->log();
}

// The shop's web login and the native payment requests share one cookie
// store, also across a restart. A shop server of the test sets cookies on its
// login page and on the Alipay order answer, remembers the cookies each request
// carried, and passes the order on to the stand-in shop for its answer.
class CookieRunTest : public PaymentRunTest {
protected:
    void SetUp() override {
        PaymentRunTest::SetUp();
        shop_.server().set_keep_alive_timeout(0);
        // Sets a persistent session cookie and a visit cookie without an expiry, then serves the
        // page that pays E2E-C1 and moves on to /after.
        shop_.server().Get("/login", [this](const httplib::Request& request, httplib::Response& response) {
            remember("login", request);
            response.set_header("Set-Cookie", "session=web-login-1; Max-Age=3600; Path=/");
            // Adds a second Set-Cookie header alongside the first.
            response.headers.emplace("Set-Cookie", "visit=this-launch; Path=/");
            response.set_content(payPage("E2E-C1", "/after"), "text/html");
        });
        shop_.server().Get("/after", [this](const httplib::Request& request, httplib::Response& response) {
            remember("after", request);
            // This page's report is the second one in the first run.
            response.set_content("<script>fetch('/report', {method: 'POST', body: '{\"after\": true}'});</script>",
                                 "text/html");
        });
        shop_.server().Get("/again", [this](const httplib::Request& request, httplib::Response& response) {
            remember("again", request);
            response.set_content(payPage("E2E-C2", ""), "text/html");
        });
        // The captured order id names the request, e.g. "order E2E-C1".
        shop_.server().Get(R"(/kvtws/v1/vomra/alipay/(.+)/aliPay)",
                           [this](const httplib::Request& request, httplib::Response& response) {
                               remember("order " + request.matches[1].str(), request);
                               // Drops the trailing slash of shopBaseUrl_ to form the client's
                               // address.
                               httplib::Client standin(shopBaseUrl_.substr(0, shopBaseUrl_.size() - 1));
                               auto order = standin.Get(request.path);
                               // A persistent cookie set on the native answer, which later web
                               // pages must carry.
                               response.set_header("Set-Cookie", "native=from-order; Max-Age=3600; Path=/");
                               response.set_content(order ? order->body : "", "application/json");
                           });
        // These pages post to their own origin, so their reports land here and not in PageReports.
        shop_.server().Post("/report", [this](const httplib::Request& request, httplib::Response&) {
            std::lock_guard lock(mutex_);
            pageReports_.push_back(json::parse(request.body, nullptr, false));
        });
        shop_.start();
        // Replaces the base settings so the application's shop requests come to this server.
        writeFile(fs::path(package_) / "settings.json",
                  json{{"shopServerBaseUrl", shop_.url("/")}, {"updateServerUrl", "http://127.0.0.1:9/"}}.dump());
        json configuration = json::parse(readFile(fs::path(package_) / "config.json"));
        // This server's origin is listed in allowBridge, as its pages call fendaro.exec.
        configuration["allowBridge"] = json::array({shop_.url("")});
        writeFile(fs::path(package_) / "config.json", configuration.dump());
        // Every payment in these tests succeeds.
        setOutcome("success");
    }

    // Pays the order with Alipay, reports the answer, then goes to `next`.
    static std::string payPage(const std::string& order, const std::string& next) {
        // done() navigates only after the report is sent; an empty `next` is falsy in the script,
        // so the /again page stays where it is.
        return "<!DOCTYPE html><html><body><script>"
               "function done(status) {"
               "  fetch('/report', {method: 'POST', body: JSON.stringify({order: " + json(order).dump() +
               ", status: status})})"
               "    .then(function () { if (" + json(next).dump() + ") location.href = " + json(next).dump() + "; });"
               "}"
               "fendaro.exec('Alipay', 'pay', [" + json(order).dump() + "],"
               "  function () { done('OK'); }, function () { done('Error'); });"
               "</script></body></html>";
    }

    // The start page only redirects to the shop path; the cache is removed so the new page is
    // used.
    void startAt(const std::string& path) {
        writeFile(fs::path(package_) / "www" / "index.html",
                  "<!DOCTYPE html><html><body><script>location.href = " + json(shop_.url(path)).dump() +
                      ";</script></body></html>");
        fs::remove_all(fs::path(home_.path()) / "Library" / "Caches" / "www");
    }

    // The last request under a name wins; a request without a Cookie header stores an empty
    // string.
    void remember(const std::string& what, const httplib::Request& request) {
        std::lock_guard lock(mutex_);
        cookiesSent_[what] = request.get_header_value("Cookie");
    }

    // Polls every 50 ms until `count` reports have arrived; false after kPaymentDeadline.
    bool waitForReports(std::size_t count) {
        auto deadline = std::chrono::steady_clock::now() + kPaymentDeadline;
        while (std::chrono::steady_clock::now() < deadline) {
            {
                std::lock_guard lock(mutex_);
                if (pageReports_.size() >= count) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // Gives a null value for an index not yet reported, so the comparison fails rather than the
    // access.
    json pageReport(std::size_t index) {
        std::lock_guard lock(mutex_);
        return index < pageReports_.size() ? pageReports_[index] : json();
    }

    // A sentinel that shows in the HasSubstr failure when the request never came.
    std::string cookiesSent(const std::string& what) {
        std::lock_guard lock(mutex_);
        auto found = cookiesSent_.find(what);
        return found == cookiesSent_.end() ? "<no such request>" : found->second;
    }

    fendaro::test::LocalHttpServer shop_;
    std::mutex mutex_;
    std::map<std::string, std::string> cookiesSent_;
    std::vector<json> pageReports_;
};

TEST_F(CookieRunTest, TheWebLoginGoesWithTheOrderAndTheOrdersCookieWithLaterPagesAlsoAfterARestart) {
    // First run: login, pay E2E-C1, report, /after, report, which makes two reports.
    startAt("/login");
    auto first = startApplication("first.log");
    ASSERT_TRUE(waitForReports(2)) << first->log();
    EXPECT_EQ(pageReport(0), json({{"order", "E2E-C1"}, {"status", "OK"}}));
    EXPECT_THAT(cookiesSent("order E2E-C1"), HasSubstr("session=web-login-1"));
    EXPECT_THAT(cookiesSent("order E2E-C1"), HasSubstr("visit=this-launch"));
    // The cookie set on the native order answer must reach the next web page.
    EXPECT_THAT(cookiesSent("after"), HasSubstr("native=from-order"));
    EXPECT_THAT(cookiesSent("after"), HasSubstr("session=web-login-1"));
    EXPECT_EQ(first->terminate(), 0) << first->log();

    // Second run, in a new process, on the same home.
    startAt("/again");
    auto second = startApplication("second.log");
    // The /again page's payment report is the third overall.
    ASSERT_TRUE(waitForReports(3)) << second->log();
    EXPECT_EQ(pageReport(2), json({{"order", "E2E-C2"}, {"status", "OK"}}));
    for (const std::string what : {"again", "order E2E-C2"}) {
        SCOPED_TRACE(what);
        EXPECT_THAT(cookiesSent(what), HasSubstr("session=web-login-1"));
        EXPECT_THAT(cookiesSent(what), HasSubstr("native=from-order"));
        // Only the cookies with Max-Age may survive the restart.
        EXPECT_THAT(cookiesSent(what), testing::Not(HasSubstr("visit=")))
            << "a session cookie ends with the launch";
    }
    EXPECT_EQ(second->terminate(), 0) << second->log();
}

// `fendaro URL` without the payment roads: the URL reaches the running
// instance, or starts the application when none runs.
class UrlOpeningRunTest : public testing::Test {
protected:
    // Only a home and NO_AT_BRIDGE: no payment variables are given.
    std::map<std::string, std::string> environment() const {
        return {{"FENDARO_HOME", home_.path()}, {"NO_AT_BRIDGE", "1"}};
    }
    TempDir home_{"fendaro-open-home"};
    TempDir work_{"fendaro-open-work"};
};

TEST_F(UrlOpeningRunTest, ALaterLaunchHandsItsUrlToTheRunningInstanceAndEnds) {
    // A plain launch, with no URL, becomes the running instance.
    ChildProcess app({FENDARO_PROGRAM}, environment(), work_ / "app.log");
    ASSERT_TRUE(app.waitForLog("Page loaded: ")) << app.log();

    // A second launch with a URL must hand it over and exit with 0 without loading a page itself.
    ChildProcess opener({FENDARO_PROGRAM, "wx0123456789abcdef://pay/?ret=-2"}, environment(), work_ / "opener.log");
    EXPECT_EQ(opener.waitForExit(), 0) << opener.log();
    // The running instance logs the return code it read from the handed-over URL.
    EXPECT_TRUE(app.waitForLog("支付返回结果returnCode是:  -2")) << app.log();
    EXPECT_THAT(app.log(), HasSubstr("_____________返回APP：wx0123456789abcdef://pay/?ret=-2_______________"));
    EXPECT_THAT(opener.log(), testing::Not(HasSubstr("Page loaded")));
    EXPECT_EQ(app.terminate(), 0) << app.log();
}

TEST_F(UrlOpeningRunTest, AFirstLaunchWithAUrlStartsTheApplicationThenRoutesTheUrl) {
    // With no instance running, the launch with a URL becomes the application.
    ChildProcess app({FENDARO_PROGRAM, "FendaroAlipay://safepay/?resultStatus=6001"}, environment(),
                     work_ / "app.log");
    // The URL is logged as routed before the page-loaded line is awaited.
    ASSERT_TRUE(app.waitForLog("_____________未处理：FendaroAlipay://safepay/?resultStatus=6001")) << app.log();
    EXPECT_TRUE(app.waitForLog("Page loaded: ")) << app.log();
    EXPECT_EQ(app.terminate(), 0) << app.log();
}

}  // namespace
