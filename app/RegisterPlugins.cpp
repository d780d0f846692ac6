#include "app/RegisterPlugins.h"

#include "platform/shell/PluginRegistry.h"

// One line per plug-in class: PluginRegistry::shared().registerClass(name, factory).
void registerSystemPlugins() {}
