#pragma once
// The shell configuration file (config.json in the application package):
//   {
//     "startPage": "index.html",            default "index.html"
//     "errorPage": "error.html",            optional
//     "plugins": { "Keyboard": { "class": "TarvoKeyboard", "onload": true }, ... },
//     "allowNavigation": [ "http://127.0.0.1:8090", "https://*", "*" ],
//     "allowBridge": [ "http://127.0.0.1:8090" ],
//     "preferences": { "name": "value", ... }
//   }
// Origins are "scheme://host[:port]"; "scheme://*" stands for every host of a
// scheme and "*" for every address.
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

    // A missing or unreadable file gives the defaults; entries of the wrong
    // type are left out. Both are logged.
    static ShellConfiguration load(const std::string& filePath);
    static ShellConfiguration parse(const std::string& jsonText);
};
