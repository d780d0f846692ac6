/*
 * Reads main-bundle Info.plist keys through platform::Bundle, and finds a URL scheme by walking
 * the CFBundleURLTypes list.
 */
#include "util/MainInfoPlist.h"

#include "platform/foundation/Bundle.h"

std::optional<std::string> MainInfoPlist::appName() {
    return platform::Bundle::main().stringForInfoDictionaryKey("CFBundleName");
}

std::optional<std::string> MainInfoPlist::appVersion() {
    return platform::Bundle::main().stringForInfoDictionaryKey("CFBundleVersion");
}

std::optional<nlohmann::json> MainInfoPlist::urlTypes() {
    auto types = platform::Bundle::main().objectForInfoDictionaryKey("CFBundleURLTypes");
    // A value of any other type counts as absent, so callers can always iterate the result as a
    // list.
    if (!types || !types->is_array()) return std::nullopt;
    return types;
}

std::optional<std::string> MainInfoPlist::urlSchemeByURLName(const std::optional<std::string>& name) {
    auto types = urlTypes();
    if (!types || !name) return std::nullopt;
    // Entries that are not dictionaries, or that lack a string name, are skipped. For
    // [{"CFBundleURLName":"pay","CFBundleURLSchemes":["abc","def"]}] and "pay", the result is
    // "abc".
    for (const auto& type : *types) {
        if (!type.is_object()) continue;
        auto typeName = type.find("CFBundleURLName");
        if (typeName == type.end() || !typeName->is_string() || *typeName != *name) continue;
        // The first match decides, even when it holds no usable scheme.
        auto schemes = type.find("CFBundleURLSchemes");
        if (schemes == type.end() || !schemes->is_array() || schemes->empty() || !schemes->front().is_string())
            return std::nullopt;
        return schemes->front().get<std::string>();
    }
    return std::nullopt;
}
