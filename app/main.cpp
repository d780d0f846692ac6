/*
 * Starts the app: plug-in classes are registered before the shell runs, with a new AppDelegate as
 * its delegate.
 */
#include "app/AppDelegate.h"
#include "app/RegisterPlugins.h"
#include "platform/foundation/Process.h"
#include "platform/shell/ApplicationMain.h"

#include <memory>

int main(int argc, char** argv) {
    platform::process::ignoreFileSizeSignal();
    registerSystemPlugins();
    return runApplication(argc, argv, std::make_shared<AppDelegate>());
}
