#include "platform/foundation/Settings.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::settings {

namespace {

std::optional<std::string> stringIn(const nlohmann::json& object, const std::string& key) {
    if (!object.is_object()) return std::nullopt;
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

std::optional<nlohmann::json> readJsonFile(const std::string& path) {
    auto bytes = files::readAll(path);
    if (!bytes) return std::nullopt;
    auto value = nlohmann::json::parse(*bytes, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

// "wechatPayMerchantKey" -> "FENDARO_WECHATPAYMERCHANTKEY"
std::string environmentName(const std::string& name) {
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    return "FENDARO_" + upper;
}

// Secrets may only come from a file that no one else can read or replace.
bool isPrivateToUser(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0 || info.st_uid != ::getuid()) {
        log("Settings: ignoring " + path + ": it must belong to the user and be unreadable by group and others (chmod 600)");
        return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> value(const std::string& key) {
    auto values = readJsonFile(joinPath(Bundle::main().resourcePath(), "settings.json"));
    return values ? stringIn(*values, key) : std::nullopt;
}

std::optional<std::string> secret(const std::string& name) {
    const char* fromEnvironment = std::getenv(environmentName(name).c_str());
    if (fromEnvironment && *fromEnvironment) return std::string(fromEnvironment);
    std::string path = secretsFilePath();
    if (::access(path.c_str(), F_OK) != 0 || !isPrivateToUser(path)) return std::nullopt;
    auto secrets = readJsonFile(path);
    return secrets ? stringIn(*secrets, name) : std::nullopt;
}

std::string secretsFilePath() {
    const char* portable = std::getenv("FENDARO_HOME");
    if (portable && *portable) return joinPath(portable, "config/secrets.json");
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome && *configHome == '/') return joinPath(configHome, "fendaro/secrets.json");
    const char* home = std::getenv("HOME");
    return joinPath(home && *home ? home : "/", ".config/fendaro/secrets.json");
}

}  // namespace platform::settings
