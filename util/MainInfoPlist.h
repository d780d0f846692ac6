#pragma once
// Values of the application package's Info.plist, a localised value first.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

class MainInfoPlist {
public:
    static std::optional<std::string> appName();     // "CFBundleName"
    static std::optional<std::string> appVersion();  // "CFBundleVersion", the build number
    // "CFBundleURLTypes": a list of dictionaries; absent unless the key holds a list.
    static std::optional<nlohmann::json> urlTypes();
    // The first scheme of the first URL type named exactly `name`.
    static std::optional<std::string> urlSchemeByURLName(const std::optional<std::string>& name);
};
