/*
 * Registers a plug-in class whose three actions each answer the page through the command delegate.
 * A file-local watch measures how long the main loop goes without running its timers; it starts on
 * the first "mainThreadStall" call, and each later call returns and resets its figures.
 */
#include "tests/e2e/EchoPlugin.h"

#include "platform/shell/CommandDelegate.h"
#include "platform/shell/PluginRegistry.h"

#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace {

// A frame at 60 Hz: a main thread away longer than this makes the page stutter.
constexpr gint64 kFrameMicroseconds = 16667;

// A timer at the highest priority, due every millisecond: the time between two
// of its turns, less the millisecond, is how long the main thread did
// something else without coming back to its loop.
class MainThreadWatch {
public:
    static MainThreadWatch& shared() {
        // Never deleted, so the `this` handed to the endless timer stays valid for the process's
        // life.
        static auto* watch = new MainThreadWatch;
        return *watch;
    }

    nlohmann::json takeFigures() {
        // The watch counts in microseconds; dividing by 1000 gives milliseconds.
        nlohmann::json figures = {{"longestMilliseconds", static_cast<double>(longest_) / 1000.0},
                                  {"overAFrame", overAFrame_}};
        longest_ = 0;
        overAFrame_ = 0;
        // Restarts the interval at now, so a delay before this call does not count toward the next
        // figures.
        last_ = g_get_monotonic_time();
        return figures;
    }

private:
    MainThreadWatch() : last_(g_get_monotonic_time()) { g_timeout_add_full(G_PRIORITY_HIGH, 1, tick, this, nullptr); }

    static gboolean tick(gpointer data) {
        auto* watch = static_cast<MainThreadWatch*>(data);
        gint64 now = g_get_monotonic_time();
        // Subtracts the expected millisecond and clamps at 0 for an early turn: last_ at 1000 and
        // now at 20000 give 18000 µs, above 16667, so it counts as over a frame.
        gint64 away = std::max<gint64>(0, now - watch->last_ - 1000);
        watch->longest_ = std::max(watch->longest_, away);
        if (away > kFrameMicroseconds) ++watch->overAFrame_;
        watch->last_ = now;
        return G_SOURCE_CONTINUE;
    }

    gint64 last_;
    gint64 longest_ = 0;
    int overAFrame_ = 0;
};

}  // namespace

void EchoPlugin::registerClass() {
    PluginRegistry::shared().registerClass(kClassName, [] { return std::make_shared<EchoPlugin>(); });
}

EchoPlugin::EchoPlugin() {
    registerAction("echo", &EchoPlugin::echo);
    registerAction("report", &EchoPlugin::report);
    registerAction("mainThreadStall", &EchoPlugin::mainThreadStall);
}

void EchoPlugin::echo(const PluginCommand& command) {
    const nlohmann::json* value = command.argumentAt(0);
    commandDelegate()->sendResult({CommandStatus::OK, value ? *value : nlohmann::json(), false}, command);
}

void EchoPlugin::report(const PluginCommand& command) {
    const nlohmann::json* value = command.argumentAt(0);
    // The answer is Error when there is no argument, the variable is unset, or the write fails.
    const char* reportFile = std::getenv("FENDARO_E2E_REPORT");
    bool written = false;
    if (value && reportFile) {
        std::ofstream file(reportFile, std::ios::app);
        file << value->dump() << "\n";
        // The stream state after flush tells whether the line reached the file.
        written = static_cast<bool>(file.flush());
    }
    commandDelegate()->sendResult({written ? CommandStatus::OK : CommandStatus::Error, nullptr, false}, command);
}

void EchoPlugin::mainThreadStall(const PluginCommand& command) {
    commandDelegate()->sendResult({CommandStatus::OK, MainThreadWatch::shared().takeFigures(), false}, command);
}
