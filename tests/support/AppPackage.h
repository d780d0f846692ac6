#pragma once
// An application package and an application home written by a test.
#include "tests/support/TestSupport.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace fendaro::test {

// The XML property list of a JSON value: objects become dictionaries, arrays
// arrays, texts strings, whole numbers integers, booleans true/false.
std::string plistXml(const nlohmann::json& value);

// A package folder that becomes the process's main bundle. Nothing is written
// until the test asks.
class AppPackage {
public:
    AppPackage();

    const std::string& path() const { return dir_.path(); }
    std::string wwwPath() const { return dir_ / "www"; }

    void writeInfoPlist(const nlohmann::json& dictionary) const;
    // Info.plist with a build number (when given), a display name, a short
    // version and the URL types "Wechat" (when given) and "Alipay".
    void writeStandardInfoPlist(const std::optional<std::string>& buildNumber,
                                const std::optional<std::string>& wechatScheme) const;
    void writeConfig(const nlohmann::json& config) const;
    void writeWww(std::string_view relative, std::string_view bytes) const;

private:
    TempDir dir_{"fendaro-package"};
};

// FENDARO_HOME in a temporary folder for the lifetime of the object.
class TempHome {
public:
    TempHome() = default;

    const std::string& path() const { return dir_.path(); }
    // The web-content cache: caches/www below the home.
    std::string cacheWww() const;

private:
    TempDir dir_{"fendaro-home"};
    ScopedEnv env_{"FENDARO_HOME", dir_.path().c_str()};
};

}  // namespace fendaro::test
