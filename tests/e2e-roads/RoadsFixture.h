#pragma once
// What the end-to-end runs of the application's roads share: a fresh
// FENDARO_HOME, a copy of the package whose pages report to a server of the
// test, and the application's windows as xdotool sees them on the display.
#include "tests/e2e/ChildProcess.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace roads {

using Reports = std::vector<nlohmann::json>;

inline constexpr std::chrono::seconds kDeadline{30};

// Every JSON text a page posts to url().
class PageReports {
public:
    PageReports();
    std::string url() const { return server_.url("/report"); }
    // The reports once `done` holds for them, or as they are at the deadline.
    Reports waitUntil(const std::function<bool(const Reports&)>& done);
    Reports current();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    Reports reports_;
    fendaro::test::LocalHttpServer server_;
};

// Whether some report holds every member of `fields`.
bool hasReport(const Reports& reports, const nlohmann::json& fields);
// The reports that hold `key`, in the page's order, without "seq".
Reports reportsWith(Reports reports, const std::string& key);

struct CommandResult {
    int status = -1;
    std::string output;
};
// Runs the program to its end; its standard output comes back.
CommandResult run(const std::vector<std::string>& arguments);

// The visible windows of a process, by xdotool's window ids.
std::vector<std::string> visibleWindowsOf(pid_t pid);
std::string windowName(const std::string& window);
// The first visible window of the process other than `except` whose name
// holds `namePart`, waited for until the deadline.
std::optional<std::string> waitForWindow(pid_t pid, const std::string& namePart, const std::string& except = "");
struct WindowSize {
    int width = 0;
    int height = 0;
};
WindowSize windowSize(const std::string& window);
// Real input through the X server (XTest), as a user's mouse and keyboard.
void clickAt(const std::string& window, int x, int y);
// A click in the middle of the window's bottom strip, where a dialog's buttons lie.
void clickBottomMiddle(const std::string& window, int stripHeight);
void pressKeys(const std::string& window, const std::vector<std::string>& keys);
void typeText(const std::string& window, const std::string& text);

class RoadsTest : public testing::Test {
protected:
    RoadsTest();

    // The page, with `report(entry)` posting to the test (with "seq", the
    // page's count of its reports) and `call(service, action, args, name)`
    // reporting {name: "OK"|"Error", message} when answered.
    void writePage(const std::string& folder, const std::string& name, const std::string& script);
    void writeSettings(const std::string& shopBaseUrl, const std::string& updateBaseUrl);
    std::unique_ptr<fendaro::test::ChildProcess> start(const std::string& program, const std::string& logName,
                                                       std::map<std::string, std::string> environment = {});
    // The web-content cache below this run's FENDARO_HOME.
    std::string cacheFolder() const;

    fendaro::test::TempDir home_{"fendaro-roads-home"};
    fendaro::test::TempDir work_{"fendaro-roads-work"};
    std::string package_;
    PageReports reports_;
};

}  // namespace roads
