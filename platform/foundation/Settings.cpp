/*
 * Answers configuration from several places. Plain values come from settings.json in the main
 * bundle's resources, read afresh on each call. Secrets come, in order, from those taken from the
 * environment at startup, then a FENDARO_ variable, then a secrets file that must belong to the
 * user with no group or other permissions. takeSecretsFromEnvironment moves the known secret
 * variables into a private map, removes them from the environment list and blanks their bytes in
 * the process's initial environment block, so afterwards they are found only through secret().
 */
#include "platform/foundation/Settings.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <utility>
#include <vector>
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
    // The unsigned char parameter keeps toupper defined for bytes above 0x7F.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    return "FENDARO_" + upper;
}

// Secrets may only come from a file that no one else can read or replace.
bool isPrivateToUser(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    // Any group or other permission bit rejects the file: 0600 passes, 0640 does not.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0 || info.st_uid != ::getuid()) {
        log("Settings: ignoring " + path + ": it must belong to the user and be unreadable by group and others (chmod 600)");
        return false;
    }
    return true;
}

std::map<std::string, std::string>& takenSecrets() {
    static std::map<std::string, std::string> secrets;
    return secrets;
}

constexpr const char* kSecretNames[] = {"wechatPayMerchantKey", "wechatAppSecret", "shareAppKey", "updateCheckKey"};

// The block of "NAME=value" strings the process started with, which
// /proc/<pid>/environ shows whatever unsetenv() does to the environment list.
std::pair<std::uintptr_t, std::uintptr_t> initialEnvironmentBlock() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name in parentheses may contain spaces or ')', so the last ') ' marks its end.
    auto afterName = text.rfind(") ");
    if (afterName == std::string::npos) return {0, 0};
    std::istringstream fields(text.substr(afterName + 2));
    std::vector<std::string> values((std::istream_iterator<std::string>(fields)), std::istream_iterator<std::string>());
    // Fields 50 and 51 (env_start, env_end); the list above starts at field 3.
    if (values.size() < 49) return {0, 0};
    return {std::stoull(values[47]), std::stoull(values[48])};
}

// Every entry of the variable goes from the list; those of the initial block
// also lose their value there.
void eraseFromEnvironment(const std::string& variable, const std::pair<std::uintptr_t, std::uintptr_t>& block) {
    const std::string prefix = variable + "=";
    std::vector<char*> initialValues;
    // Pointers are gathered before unsetenv takes them out of environ; only entries whose address
    // lies inside the initial block are kept for blanking.
    for (char** entry = environ; entry && *entry; ++entry) {
        auto address = reinterpret_cast<std::uintptr_t>(*entry);
        if (std::strncmp(*entry, prefix.c_str(), prefix.size()) == 0 && address >= block.first && address < block.second)
            initialValues.push_back(*entry + prefix.size());
    }
    ::unsetenv(variable.c_str());
    for (char* value : initialValues) std::memset(value, 0, std::strlen(value));
}

}  // namespace

std::optional<std::string> value(const std::string& key) {
    // No caching: the file is parsed on every call, and a missing or unparsable file or a
    // non-string value gives nothing.
    auto values = readJsonFile(joinPath(Bundle::main().resourcePath(), "settings.json"));
    return values ? stringIn(*values, key) : std::nullopt;
}

std::optional<std::string> secret(const std::string& name) {
    if (auto taken = takenSecrets().find(name); taken != takenSecrets().end()) return taken->second;
    const char* fromEnvironment = std::getenv(environmentName(name).c_str());
    // An empty variable counts as unset and falls through to the file.
    if (fromEnvironment && *fromEnvironment) return std::string(fromEnvironment);
    return secretInFile(secretsFilePath(), name);
}

std::optional<std::string> secretInFile(const std::string& path, const std::string& name) {
    // A missing file answers nothing silently; an existing file with the wrong owner or mode is
    // logged and ignored.
    if (::access(path.c_str(), F_OK) != 0 || !isPrivateToUser(path)) return std::nullopt;
    auto secrets = readJsonFile(path);
    return secrets ? stringIn(*secrets, name) : std::nullopt;
}

void takeSecretsFromEnvironment() {
    const auto block = initialEnvironmentBlock();
    for (const std::string name : kSecretNames) {
        std::string variable = environmentName(name);
        const char* value = std::getenv(variable.c_str());
        if (!value) continue;
        // An empty value is not kept, yet its variable is still erased.
        if (*value) takenSecrets()[name] = value;
        eraseFromEnvironment(variable, block);
    }
}

std::string secretsFilePath() {
    const char* portable = std::getenv("FENDARO_HOME");
    if (portable && *portable) return joinPath(portable, "config/secrets.json");
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored; with HOME unset or empty the path becomes
    // /.config/fendaro/secrets.json.
    if (configHome && *configHome == '/') return joinPath(configHome, "fendaro/secrets.json");
    const char* home = std::getenv("HOME");
    return joinPath(home && *home ? home : "/", ".config/fendaro/secrets.json");
}

}  // namespace platform::settings
