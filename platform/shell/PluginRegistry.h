#pragma once
// Plug-in class name -> factory. The shell configuration maps service names to
// these class names.
#include <functional>
#include <map>
#include <memory>
#include <string>

class Plugin;

class PluginRegistry {
public:
    using Factory = std::function<std::shared_ptr<Plugin>()>;

    static PluginRegistry& shared();

    void registerClass(const std::string& className, Factory factory);
    // A new instance, or nullptr for an unknown class name.
    std::shared_ptr<Plugin> create(const std::string& className) const;

private:
    std::map<std::string, Factory> factories_;
};
