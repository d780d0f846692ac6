#pragma once
// The application package: a folder holding Info.plist, the shell configuration,
// the settings file and www/. Info.plist values come back as JSON values
// (dictionary -> object, array -> array, string -> string, integer/real -> number,
// boolean -> bool).
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace platform {

class Bundle {
public:
    // The package of this process: set by the host at start (and by tests).
    static Bundle& main();
    static void setMainPath(const std::string& packageFolder);

    explicit Bundle(std::string packageFolder);

    const std::string& resourcePath() const { return path_; }
    // The value for a key of Info.plist, a localised value first where the
    // package holds one (<language>.lproj/InfoPlist.strings for the user's
    // languages, then Base.lproj); absent when the key or the file is missing.
    // The package folder defaults to package/ beside the executable.
    std::optional<nlohmann::json> objectForInfoDictionaryKey(const std::string& key) const;
    std::optional<std::string> stringForInfoDictionaryKey(const std::string& key) const;

private:
    std::string path_;
};

}  // namespace platform
