/*
 * Process-wide map from class names to factories; registering a name again replaces its factory.
 */
#include "platform/shell/PluginRegistry.h"

PluginRegistry& PluginRegistry::shared() {
    static PluginRegistry registry;
    return registry;
}

void PluginRegistry::registerClass(const std::string& className, Factory factory) {
    factories_[className] = std::move(factory);
}

std::shared_ptr<Plugin> PluginRegistry::create(const std::string& className) const {
    auto found = factories_.find(className);
    return found == factories_.end() ? nullptr : found->second();
}
