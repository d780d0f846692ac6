/*
 * Runs the end-to-end fixture around a local HTTP server that collects JSON reports posted by test
 * pages, plus helpers that drive the window through external commands such as xdotool. RoadsTest
 * copies the package into its work folder, writes pages whose report() posts numbered entries to
 * that server, and starts the app with its home folder set. The server's handler appends each
 * report and wakes waitUntil. Callers then pass a snapshot to reportsWith, which filters by key
 * and restores page order using the "seq" numbers.
 */
#include "tests/e2e-roads/RoadsFixture.h"

#include <glib.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using nlohmann::json;

namespace roads {

PageReports::PageReports() {
    server_.server().set_keep_alive_timeout(0);
    server_.server().Post("/report", [this](const httplib::Request& request, httplib::Response&) {
        {
            std::lock_guard lock(mutex_);
            // Parsing without exceptions stores a malformed body as a discarded value instead of
            // throwing; reportsWith and hasReport then skip it because it is not an object.
            reports_.push_back(json::parse(request.body, nullptr, false));
        }
        // Notifying after the lock is released lets the woken waiter take the mutex at once; it
        // re-checks its predicate in any case.
        changed_.notify_all();
    });
    server_.start();
}

// Each page numbers its reports ("seq"); they may arrive out of order.
Reports PageReports::waitUntil(const std::function<bool(const Reports&)>& done) {
    std::unique_lock lock(mutex_);
    // The predicate form returns on timeout as well, so callers get whatever arrived by kDeadline
    // and must check the count themselves.
    changed_.wait_for(lock, kDeadline, [&] { return done(reports_); });
    return reports_;
}

Reports PageReports::current() {
    std::lock_guard lock(mutex_);
    return reports_;
}

// Only object reports are considered; a report matches when it has every key of `fields` with an
// equal value, so an empty `fields` matches the first object report.
bool hasReport(const Reports& reports, const json& fields) {
    for (const auto& report : reports) {
        bool all = report.is_object();
        for (auto field = fields.begin(); all && field != fields.end(); ++field)
            all = report.contains(field.key()) && report[field.key()] == field.value();
        if (all) return true;
    }
    return false;
}

// Works on a copy. Reports without `seq` sort as 0, and the stable sort keeps arrival order for
// equal numbers: arrivals seq 2, 1 become 1, 2. Removing `seq` afterwards lets results compare
// equal to plain literals.
Reports reportsWith(Reports reports, const std::string& key) {
    std::erase_if(reports, [&](const json& report) { return !report.is_object() || !report.contains(key); });
    std::stable_sort(reports.begin(), reports.end(),
                     [](const json& a, const json& b) { return a.value("seq", 0) < b.value("seq", 0); });
    for (auto& report : reports) report.erase("seq");
    return reports;
}

CommandResult run(const std::vector<std::string>& arguments) {
    std::vector<gchar*> argv;
    // The pointers stay valid because `arguments` outlives the call; the cast only satisfies
    // g_spawn_sync's non-const signature.
    for (const auto& argument : arguments) argv.push_back(const_cast<gchar*>(argument.c_str()));
    argv.push_back(nullptr);
    // Window names are UTF-8 whatever the test's own locale.
    g_auto(GStrv) environment = g_environ_setenv(g_get_environ(), "LC_ALL", "C.UTF-8", TRUE);
    g_autofree gchar* output = nullptr;
    gint waitStatus = 0;
    CommandResult result;
    auto flags = GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL);
    if (g_spawn_sync(nullptr, argv.data(), environment, flags, nullptr, nullptr, &output, nullptr, &waitStatus,
                     nullptr)) {
        // Any non-zero exit or signal collapses to status 1; stdout is captured and stderr
        // discarded.
        result.status = g_spawn_check_wait_status(waitStatus, nullptr) ? 0 : 1;
        result.output = output ? output : "";
    }
    return result;
}

std::vector<std::string> visibleWindowsOf(pid_t pid) {
    // xdotool prints one window id per line; blank lines are skipped.
    std::istringstream lines(run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}).output);
    std::vector<std::string> windows;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) windows.push_back(line);
    }
    return windows;
}

std::string windowName(const std::string& window) {
    std::string name = run({"xdotool", "getwindowname", window}).output;
    while (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
}

// Polls every 100 ms until kDeadline; `except` skips an already known window, for finding a second
// one from the same process.
std::optional<std::string> waitForWindow(pid_t pid, const std::string& namePart, const std::string& except) {
    auto end = std::chrono::steady_clock::now() + kDeadline;
    while (std::chrono::steady_clock::now() < end) {
        for (const auto& window : visibleWindowsOf(pid)) {
            if (window != except && windowName(window).find(namePart) != std::string::npos) return window;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return std::nullopt;
}

void clickAt(const std::string& window, int x, int y) {
    // --sync waits until the pointer has reached the window-relative point before clicking.
    run({"xdotool", "mousemove", "--sync", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
}

WindowSize windowSize(const std::string& window) {
    std::istringstream shell(run({"xdotool", "getwindowgeometry", "--shell", window}).output);
    WindowSize size;
    for (std::string line; std::getline(shell, line);) {
        // 6 and 7 are the lengths of "WIDTH=" and "HEIGHT="; missing lines leave the fields as
        // they were.
        if (line.starts_with("WIDTH=")) size.width = std::stoi(line.substr(6));
        if (line.starts_with("HEIGHT=")) size.height = std::stoi(line.substr(7));
    }
    return size;
}

void clickBottomMiddle(const std::string& window, int stripHeight) {
    WindowSize size = windowSize(window);
    // A 375×667 window with a 50-pixel strip is clicked at (187, 642), the strip's centre.
    clickAt(window, size.width / 2, size.height - stripHeight / 2);
}

// Without a window manager the focus is given straight to the window.
void pressKeys(const std::string& window, const std::vector<std::string>& keys) {
    std::vector<std::string> command{"xdotool", "windowfocus", "--sync", window, "key", "--clearmodifiers"};
    command.insert(command.end(), keys.begin(), keys.end());
    run(command);
}

void typeText(const std::string& window, const std::string& text) {
    // 20 ms between characters.
    run({"xdotool", "windowfocus", "--sync", window, "type", "--delay", "20", text});
}

RoadsTest::RoadsTest() : package_(work_ / "package") {
    // Tests write pages and settings into this copy, leaving FENDARO_PACKAGE untouched.
    fs::copy(FENDARO_PACKAGE, package_, fs::copy_options::recursive);
}

void RoadsTest::writePage(const std::string& folder, const std::string& name, const std::string& script) {
    // The server URL is embedded through json::dump so it becomes a quoted JavaScript string.
    // call() reports under `name` either "OK" or "Error", with the message or null.
    fendaro::test::writeFile(
        fs::path(folder) / name,
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>roads</title>"
        "<style>body { margin: 0; background: white; } input { display: block; width: 100%; height: 100px;"
        " box-sizing: border-box; font-size: 20px; }</style></head><body><script>"
        "var reportCount = 0;"
        "function report(entry) {"
        "  entry.seq = ++reportCount;"
        "  return fetch(" + json(reports_.url()).dump() + ","
        "    {method: 'POST', mode: 'no-cors', body: JSON.stringify(entry)}); }"
        "function call(service, action, args, name) {"
        "  function answer(status) { return function (message) {"
        "    var entry = {}; entry[name] = status; entry.message = message === undefined ? null : message;"
        "    report(entry); }; }"
        "  fendaro.exec(service, action, args, answer('OK'), answer('Error')); }"
        "</script>" + script + "</body></html>");
}

void RoadsTest::writeSettings(const std::string& shopBaseUrl, const std::string& updateBaseUrl) {
    // Must be written before start(), since the app reads the package at launch.
    fendaro::test::writeFile(fs::path(package_) / "settings.json",
                             json{{"shopServerBaseUrl", shopBaseUrl}, {"updateServerUrl", updateBaseUrl}}.dump());
}

std::unique_ptr<fendaro::test::ChildProcess> RoadsTest::start(const std::string& program, const std::string& logName,
                                                              std::map<std::string, std::string> environment) {
    // The map is taken by value, so the caller's copy is unchanged; this home folder overrides any
    // value the caller passed.
    environment["FENDARO_HOME"] = home_.path();
    environment["NO_AT_BRIDGE"] = "1";
    return std::make_unique<fendaro::test::ChildProcess>(std::vector<std::string>{program, "--bundle", package_},
                                                        environment, work_ / logName);
}

std::string RoadsTest::cacheFolder() const { return (fs::path(home_.path()) / "Library" / "Caches" / "www").string(); }

}  // namespace roads
