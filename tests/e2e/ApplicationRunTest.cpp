// The application as a user starts it: the real program on a virtual display,
// a fresh FENDARO_HOME, the page in WebKitGTK and page calls through the bridge.
#include "platform/foundation/Folders.h"
#include "platform/foundation/Url.h"
#include "tests/e2e/ChildProcess.h"
#include "tests/e2e/EchoPlugin.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>

using fendaro::test::ChildProcess;
using fendaro::test::readFile;
using fendaro::test::TempDir;
using fendaro::test::writeFile;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// A JavaScript literal for the text that is safe inside an inline <script>.
std::string scriptLiteral(const std::string& text) {
    std::string literal = json(text).dump();
    for (auto at = literal.find("</"); at != std::string::npos; at = literal.find("</", at))
        literal.replace(at, 2, "<\\/");
    return literal;
}

class ApplicationRunTest : public testing::Test {
protected:
    // Where the application keeps its web-content cache below this FENDARO_HOME.
    std::string cacheIndexPath() {
        fendaro::test::ScopedEnv home("FENDARO_HOME", home_.path().c_str());
        return platform::joinPath(platform::joinPath(platform::folders::caches(), "www"), "index.html");
    }

    std::map<std::string, std::string> environment() const {
        return {{"FENDARO_HOME", home_.path()}, {"FENDARO_E2E_REPORT", reportPath_}, {"NO_AT_BRIDGE", "1"}};
    }

    std::vector<json> reports() const {
        std::vector<json> entries;
        std::istringstream lines(readFile(reportPath_));
        for (std::string line; std::getline(lines, line);) entries.push_back(json::parse(line));
        return entries;
    }

    TempDir home_{"fendaro-e2e-home"};
    TempDir work_{"fendaro-e2e-work"};
    std::string reportPath_ = work_ / "report.jsonl";
};

TEST_F(ApplicationRunTest, ApplicationSeedsTheCacheFromItsPackageAndShowsTheStartPageFromIt) {
    std::string cacheIndex = cacheIndexPath();
    ASSERT_FALSE(fs::exists(cacheIndex));
    ChildProcess app({FENDARO_PROGRAM}, environment(), work_ / "app.log");

    ASSERT_TRUE(app.waitForLog("Page loaded: " + platform::Url::fileUrl(cacheIndex).absoluteString())) << app.log();
    EXPECT_EQ(readFile(cacheIndex), readFile(fs::path(FENDARO_PACKAGE) / "www" / "index.html"));
    EXPECT_THAT(app.log(), testing::Not(testing::HasSubstr("failed to load")));
    EXPECT_EQ(app.terminate(), 0) << app.log();
}

TEST_F(ApplicationRunTest, CommandLineErrorsEndTheProgramWithUsage) {
    ChildProcess app({FENDARO_PROGRAM, "--bundle", work_ / "missing"}, environment(), work_ / "app.log");
    EXPECT_EQ(app.waitForExit(), 2);
    EXPECT_THAT(app.log(), testing::HasSubstr("fendaro: no application package at " + (work_ / "missing") +
                                              "\nusage: fendaro [--bundle DIR] [URL...]"));
}

// The start page calls the echo plug-in through the real bridge and reports
// what came back, then moves to a page of an origin that may load but may not
// call plug-ins; that page's call must not reach the plug-in.
TEST_F(ApplicationRunTest, PageCallRoundTripsThroughTheBridgeAndAForeignPageCannotCall) {
    fendaro::test::LocalHttpServer server;
    server.server().set_keep_alive_timeout(0);
    server.server().Get("/foreign.html", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(
            "<!DOCTYPE html><script>fendaro.exec('Echo', 'report', [{page: location.href, foreign: true}]);</script>",
            "text/html");
    });
    server.start();

    std::string package = work_ / "package";
    fs::copy(FENDARO_PACKAGE, package, fs::copy_options::recursive);
    json configuration = json::parse(readFile(fs::path(package) / "config.json"));
    configuration["plugins"]["Echo"] = {{"class", EchoPlugin::kClassName}};
    configuration["allowNavigation"] = {"http://127.0.0.1:" + std::to_string(server.port())};
    configuration["allowBridge"] = json::array();
    writeFile(fs::path(package) / "config.json", configuration.dump(2));
    const std::string sent = "ping </script> \"quoted\" \\ \u2028 ünïcode";
    writeFile(fs::path(package) / "www" / "index.html",
              "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><h1>End-to-end</h1><script>"
              "function report(entry, then) { fendaro.exec('Echo', 'report', [entry], then, then); }"
              "fendaro.exec('Echo', 'echo', [" + scriptLiteral(sent) + "],"
              "  function (answer) { report({page: location.href, answer: answer}, function () {"
              "    location.href = " + json(server.url("/foreign.html")).dump() + "; }); },"
              "  function (error) { report({page: location.href, error: error || null}); });"
              "</script></body></html>");

    ChildProcess app({ECHO_HOST_PROGRAM, "--bundle", package}, environment(), work_ / "app.log");

    // The refusal and the plug-in's action would happen in one step on the
    // application's main thread: once refused, the report is final.
    ASSERT_TRUE(app.waitForLog("Page call refused: the page \"" + server.url("/foreign.html"))) << app.log();
    std::vector<json> entries = reports();
    ASSERT_EQ(entries.size(), 1u) << app.log();
    EXPECT_EQ(entries[0]["page"], platform::Url::fileUrl(cacheIndexPath()).absoluteString());
    EXPECT_EQ(entries[0]["answer"], sent);
    EXPECT_EQ(app.terminate(), 0) << app.log();
}

}  // namespace
