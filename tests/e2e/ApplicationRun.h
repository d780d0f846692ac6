#pragma once
// The application as a user starts it, for the end-to-end tests: a fresh
// FENDARO_HOME and work folder, a copy of the package with the echo plug-in,
// and the reports that the page writes through it.
#include "platform/foundation/Folders.h"
#include "tests/e2e/EchoPlugin.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace e2e_test {

using fendaro::test::readFile;
using fendaro::test::TempDir;
using fendaro::test::writeFile;
using nlohmann::json;
namespace fs = std::filesystem;

// A JavaScript literal for the text that is safe inside an inline <script>.
inline std::string scriptLiteral(const std::string& text) {
    std::string literal = json(text).dump();
    for (auto at = literal.find("</"); at != std::string::npos; at = literal.find("</", at))
        literal.replace(at, 2, "<\\/");
    return literal;
}

class ApplicationRun : public testing::Test {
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

    // A copy of the package with the echo plug-in and `page` as its start page.
    std::string echoPackage(const std::string& page) {
        std::string package = work_ / "package";
        fs::copy(FENDARO_PACKAGE, package, fs::copy_options::recursive);
        json configuration = json::parse(readFile(fs::path(package) / "config.json"));
        configuration["plugins"]["Echo"] = {{"class", EchoPlugin::kClassName}};
        writeFile(fs::path(package) / "config.json", configuration.dump(2));
        writeFile(fs::path(package) / "www" / "index.html", page);
        return package;
    }

    // Waits for the page's first report; the deadline only keeps a hung run
    // from waiting forever.
    std::vector<json> firstReport() const {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (readFile(reportPath_).find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return reports();
    }

    // Files that a transfer or a waiting install left in the application's tmp folder.
    std::vector<std::string> transfersLeft() {
        fendaro::test::ScopedEnv home("FENDARO_HOME", home_.path().c_str());
        std::vector<std::string> left;
        std::error_code error;
        for (fs::directory_iterator it(platform::folders::tmp(), error), end; !error && it != end; it.increment(error))
            left.push_back(it->path().filename().string());
        return left;
    }

    // A page that asks for each update in turn and reports each outcome.
    static std::string updatingPage(const std::vector<std::string>& addresses) {
        return "<!DOCTYPE html><script>"
               "var addresses = " + json(addresses).dump() + ";"
               "function next() {"
               "  var address = addresses.shift();"
               "  if (!address) return;"
               "  function report(outcome) {"
               "    fendaro.exec('Echo', 'report', [{address: address, outcome: outcome}]);"
               "    next();"
               "  }"
               "  fendaro.exec('AutoUpgrade', 'downloadUpdates', [address],"
               "    function () { report('installed'); }, function () { report('failed'); });"
               "}"
               "next();"
               "</script>";
    }

    // Waits until the page has reported `count` times.
    std::vector<json> reportsOnceThereAre(std::size_t count) const {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (reports().size() < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return reports();
    }

    TempDir home_{"fendaro-e2e-home"};
    TempDir work_{"fendaro-e2e-work"};
    std::string reportPath_ = work_ / "report.jsonl";
};

}  // namespace e2e_test
