#pragma once
// The shell configuration file (config.json in the application package).
#include <map>
#include <optional>
#include <string>
#include <vector>

struct ShellConfiguration {
    std::string startPage = "index.html";
    std::optional<std::string> errorPage;
    std::map<std::string, std::string> pluginClasses;  // lower-case service name -> class name
    std::vector<std::string> startupPlugins;          // service names loaded at start
    std::vector<std::string> allowNavigation;         // origins pages may load
    std::vector<std::string> allowBridge;             // origins whose pages may call plug-ins
    std::map<std::string, std::string> preferences;

    static ShellConfiguration load(const std::string& filePath);
};
