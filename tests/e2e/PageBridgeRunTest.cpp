// The bridge against a page that is not the application's, in the real
// program: answers to calls of the application's page must not reach a remote
// page shown after it, and a frame of another origin that posts without end
// must cost the application next to nothing.
#include "tests/e2e/ApplicationRun.h"
#include "tests/e2e/ChildProcess.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/RefusalLogCounts.h"
#include "tests/update/ArchiveMaker.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace e2e_test {
namespace {

using fendaro::test::ChildProcess;
using namespace std::chrono_literals;

// Polls `done` until it holds; the deadline only keeps a hung run from waiting forever.
bool waitUntil(const std::function<bool()>& done, std::chrono::seconds deadline = 60s) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// An update archive held back until the test lets it go, and a remote page
// that defines a `fendaro` of its own and sends home every answer it gets.
class HeldUpdateAndRemotePage {
public:
    HeldUpdateAndRemotePage(const std::string& archivePath) : archive_(readFile(archivePath)) {
        server_.server().set_keep_alive_timeout(0);
        server_.server().Get("/update.zip", [this](const httplib::Request&, httplib::Response& response) {
            std::unique_lock lock(mutex_);
            released_.wait_for(lock, 60s, [this] { return isReleased_; });
            response.set_content(archive_, "application/zip");
        });
        server_.server().Get("/remote.html", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(
                "<!DOCTYPE html><script>"
                "window.fendaro = {nativeCallback: function () {"
                "  fetch('/received', {method: 'POST', body: JSON.stringify([].slice.call(arguments))}); }};"
                "fetch('/ready', {method: 'POST', body: '{}'});"
                "</script>",
                "text/html");
        });
        server_.server().Post("/received", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex_);
            received_.push_back(request.body);
            response.set_content("{}", "application/json");
        });
        server_.server().Post("/ready", [this](const httplib::Request&, httplib::Response& response) {
            std::lock_guard lock(mutex_);
            remoteReady_ = true;
            response.set_content("{}", "application/json");
        });
        server_.start();
    }
    ~HeldUpdateAndRemotePage() { release(); }

    std::string url(const std::string& path) const { return server_.url(path); }
    void release() {
        std::lock_guard lock(mutex_);
        isReleased_ = true;
        released_.notify_all();
    }
    bool remoteReady() {
        std::lock_guard lock(mutex_);
        return remoteReady_;
    }
    std::vector<std::string> received() {
        std::lock_guard lock(mutex_);
        return received_;
    }

private:
    std::string archive_;
    fendaro::test::LocalHttpServer server_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool isReleased_ = false;
    bool remoteReady_ = false;
    std::vector<std::string> received_;
};

class PageBridgeRunTest : public ApplicationRun {
protected:
    // No WeChat here (no handler for its scheme): the pay fails at once.
    std::map<std::string, std::string> environment() const {
        auto variables = ApplicationRun::environment();
        variables["XDG_DATA_HOME"] = work_ / "data";
        return variables;
    }

    // The page starts a slow update and a WeChat pay that fails at once; once
    // the pay's answer is in, it reports it and, when `leave`, follows a link
    // to the remote page.
    std::string reproPackage(const HeldUpdateAndRemotePage& server, bool leave) {
        return echoPackage(
            "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><script>"
            "function report(entry) { fendaro.exec('Echo', 'report', [entry]); }"
            "fendaro.exec('AutoUpgrade', 'downloadUpdates', [" + scriptLiteral(server.url("/update.zip")) + "],"
            "  function () { report({call: 'update', status: 'ok'}); },"
            "  function () { report({call: 'update', status: 'error'}); });"
            "function paid(status) { return function (message) {"
            "  report({call: 'pay', status: status, message: message});"
            + (leave ? "  location.href = " + scriptLiteral(server.url("/remote.html")) + ";" : std::string()) +
            "}; }"
            "fendaro.exec('WechatPay', 'pay', ['E2E-1', 'token-1'], paid('ok'), paid('error'));"
            "</script></body></html>");
    }

    // WeChat returns to the application: the pay plug-in answers its kept call again.
    void weChatReturns(ChildProcess& app) {
        ChildProcess opener({FENDARO_PROGRAM, "wx0123456789abcdef://pay/?ret=0"}, environment(),
                            work_ / "opener.log");
        ASSERT_EQ(opener.waitForExit(), 0) << opener.log();
        ASSERT_TRUE(app.waitForLog("支付返回结果returnCode是:  0")) << app.log();
    }

    bool hasReport(const std::string& call) const {
        for (const auto& entry : reports())
            if (entry.value("call", "") == call) return true;
        return false;
    }

    std::string archivePath() {
        std::string path = work_ / "update.zip";
        fendaro::test::makeZip(path, {{"version", "2.0.0"}});
        return path;
    }
};

TEST_F(PageBridgeRunTest, AnswersToTheApplicationPageNeverReachTheRemotePageThatFollows) {
    HeldUpdateAndRemotePage server(archivePath());
    std::string package = reproPackage(server, true);
    ChildProcess app({ECHO_HOST_PROGRAM, "--bundle", package}, environment(), work_ / "app.log");

    ASSERT_TRUE(waitUntil([&] { return server.remoteReady(); })) << app.log();
    weChatReturns(app);
    server.release();
    const std::string updateDropped = "Answer to the page call \"AutoUpgrade1\" dropped: the page that made it has gone";
    const std::string payDropped = "Answer to the page call \"WechatPay2\" dropped: the page that made it has gone";
    EXPECT_TRUE(waitUntil([&] {
        return !server.received().empty() ||
               (app.log().find(updateDropped) != std::string::npos && app.log().find(payDropped) != std::string::npos);
    })) << app.log();

    EXPECT_EQ(server.received(), std::vector<std::string>{}) << app.log();
    EXPECT_NE(app.log().find(updateDropped), std::string::npos) << app.log();
    EXPECT_NE(app.log().find(payDropped), std::string::npos) << app.log();
    std::vector<json> entries = reports();
    ASSERT_EQ(entries.size(), 1u) << app.log();
    EXPECT_EQ(entries[0]["call"], "pay");
    EXPECT_EQ(entries[0]["status"], "error");
    EXPECT_EQ(app.terminate(), 0) << app.log();
}

TEST_F(PageBridgeRunTest, TheApplicationPageThatStaysGetsBothAnswers) {
    HeldUpdateAndRemotePage server(archivePath());
    std::string package = reproPackage(server, false);
    ChildProcess app({ECHO_HOST_PROGRAM, "--bundle", package}, environment(), work_ / "app.log");

    ASSERT_TRUE(waitUntil([&] { return hasReport("pay"); })) << app.log();
    weChatReturns(app);
    server.release();
    ASSERT_TRUE(waitUntil([&] { return hasReport("update"); })) << app.log();

    std::vector<json> entries = reports();
    ASSERT_EQ(entries.size(), 2u) << app.log();
    EXPECT_EQ(entries[0], (json{{"call", "pay"}, {"status", "error"}, {"message", "未安装微信!"}}));
    EXPECT_EQ(entries[1], (json{{"call", "update"}, {"status", "ok"}}));
    EXPECT_EQ(app.log().find("dropped: the page that made it has gone"), std::string::npos) << app.log();
    EXPECT_TRUE(server.received().empty());
    EXPECT_EQ(app.terminate(), 0) << app.log();
}

// A frame of another origin posts thousands of small messages and a few of
// many megabytes, none with a token; then the application's page calls.
TEST_F(PageBridgeRunTest, AFloodFromAForeignFrameLeavesAShortLogAndThePageIsAnswered) {
    constexpr int kSmall = 20000;
    constexpr int kLarge = 2;
    fendaro::test::LocalHttpServer server;
    server.server().set_keep_alive_timeout(0);
    server.server().Get("/flood.html", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(
            "<!DOCTYPE html><script>"
            "var handler = webkit.messageHandlers.fendaro;"
            "for (var i = 0; i < " + std::to_string(kSmall) + "; i++)"
            "  handler.postMessage('[\"f' + i + '\",\"Echo\",\"report\",[{\"flood\":' + i + '}]]');"
            "var large = 'x'.repeat(20 * 1024 * 1024);"
            "for (var j = 0; j < " + std::to_string(kLarge) + "; j++) handler.postMessage(large + j);"
            "parent.postMessage('flood done', '*');"
            "</script>",
            "text/html");
    });
    server.start();
    std::string package = echoPackage(
        "<!DOCTYPE html><html><body><script>"
        "window.addEventListener('message', function (event) {"
        "  if (event.data !== 'flood done') return;"
        "  fendaro.exec('Echo', 'echo', ['after the flood'], function (answer) {"
        "    fendaro.exec('Echo', 'report', [{answer: answer}]); });"
        "});"
        "var frame = document.createElement('iframe');"
        "frame.src = " + scriptLiteral(server.url("/flood.html")) + ";"
        "document.body.appendChild(frame);"
        "</script></body></html>");
    json configuration = json::parse(readFile(fs::path(package) / "config.json"));
    configuration["allowNavigation"] = {server.url("/")};
    writeFile(fs::path(package) / "config.json", configuration.dump(2));

    ChildProcess app({ECHO_HOST_PROGRAM, "--bundle", package}, environment(), work_ / "app.log");
    std::vector<json> entries = firstReport();
    ASSERT_EQ(entries.size(), 1u) << app.log();
    EXPECT_EQ(entries[0]["answer"], "after the flood");

    // Every refused message is either a line of its own or in a count.
    const std::size_t posted = kSmall + kLarge;
    EXPECT_TRUE(waitUntil([&] {
        auto counts = fendaro::test::countRefusals(app.log());
        return counts.refusalLines + counts.leftOut >= posted;
    })) << fendaro::test::countRefusals(app.log()).refusalLines;
    auto counts = fendaro::test::countRefusals(app.log());
    EXPECT_EQ(counts.refusalLines + counts.leftOut, posted);
    EXPECT_GE(counts.countLines, 1u);
    EXPECT_LE(counts.refusalLines, 5 * (counts.countLines + 1));
    EXPECT_EQ(app.terminate(), 0) << app.log();
}

}  // namespace
}  // namespace e2e_test
