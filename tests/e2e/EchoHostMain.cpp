// The desktop application with one more plug-in class, for end-to-end runs
// and benchmarks: everything else is the application's own start-up.
#include "app/AppDelegate.h"
#include "app/RegisterPlugins.h"
#include "platform/foundation/Process.h"
#include "platform/shell/ApplicationMain.h"
#include "tests/e2e/EchoPlugin.h"

#include <memory>

int main(int argc, char** argv) {
    platform::process::ignoreFileSizeSignal();
    registerSystemPlugins();
    EchoPlugin::registerClass();
    return runApplication(argc, argv, std::make_shared<AppDelegate>());
}
