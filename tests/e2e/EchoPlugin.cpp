#include "tests/e2e/EchoPlugin.h"

#include "platform/shell/CommandDelegate.h"
#include "platform/shell/PluginRegistry.h"

#include <cstdlib>
#include <fstream>

void EchoPlugin::registerClass() {
    PluginRegistry::shared().registerClass(kClassName, [] { return std::make_shared<EchoPlugin>(); });
}

EchoPlugin::EchoPlugin() {
    registerAction("echo", &EchoPlugin::echo);
    registerAction("report", &EchoPlugin::report);
}

void EchoPlugin::echo(const PluginCommand& command) {
    const nlohmann::json* value = command.argumentAt(0);
    commandDelegate()->sendResult({CommandStatus::OK, value ? *value : nlohmann::json(), false}, command.callbackId);
}

void EchoPlugin::report(const PluginCommand& command) {
    const nlohmann::json* value = command.argumentAt(0);
    const char* reportFile = std::getenv("FENDARO_E2E_REPORT");
    bool written = false;
    if (value && reportFile) {
        std::ofstream file(reportFile, std::ios::app);
        file << value->dump() << "\n";
        written = static_cast<bool>(file.flush());
    }
    commandDelegate()->sendResult({written ? CommandStatus::OK : CommandStatus::Error, nullptr, false},
                                  command.callbackId);
}
