#include "app/AppDelegate.h"
#include "app/RegisterPlugins.h"
#include "platform/shell/ApplicationMain.h"

#include <memory>

int main(int argc, char** argv) {
    registerSystemPlugins();
    return runApplication(argc, argv, std::make_shared<AppDelegate>());
}
