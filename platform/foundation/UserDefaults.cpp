#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/Files.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/Log.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>

namespace platform {

namespace {

std::mutex& fileMutex() {
    static std::mutex mutex;
    return mutex;
}

// The first free name beside the file, so that an earlier damaged copy is never replaced.
std::string asideName(const std::string& path) {
    struct stat ignored {};
    std::string aside = path + ".damaged";
    for (int number = 2; ::lstat(aside.c_str(), &ignored) == 0; ++number)
        aside = path + ".damaged-" + std::to_string(number);
    return aside;
}

// A file that exists but cannot be read as values would otherwise be replaced
// by the next write, and with it every value a person might still recover.
bool setDamagedFileAside(const std::string& path, const std::string& why) {
    std::string aside = asideName(path);
    if (::rename(path.c_str(), aside.c_str()) == 0) {
        log("UserDefaults: " + path + " " + why + "; kept as " + aside + ", starting without stored values");
        return true;
    }
    log("UserDefaults: " + path + " " + why + " and cannot be set aside: " + std::strerror(errno));
    return false;
}

// A missing file holds no values; a damaged one is set aside and holds none
// either. Absent while a damaged file could not be set aside: it must not be
// written over then.
std::optional<nlohmann::json> readValues(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 && errno == ENOENT) return nlohmann::json::object();
    auto bytes = files::readAll(path);
    auto values = bytes ? nlohmann::json::parse(*bytes, nullptr, false) : nlohmann::json();
    if (values.is_object()) return values;
    if (!setDamagedFileAside(path, bytes ? "holds no JSON object" : "cannot be read")) return std::nullopt;
    return nlohmann::json::object();
}

}  // namespace

UserDefaults& UserDefaults::standard() {
    // One instance per library folder, so that a changed FENDARO_HOME (tests)
    // is followed without moving an instance that a caller still holds.
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<UserDefaults>> instances;
    std::string path = joinPath(folders::library(), "UserDefaults.json");
    std::lock_guard lock(mutex);
    auto& instance = instances[path];
    if (!instance) instance = std::make_unique<UserDefaults>(path);
    return *instance;
}

UserDefaults::UserDefaults(std::string filePath) : path_(std::move(filePath)) {}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
    std::lock_guard lock(fileMutex());
    auto values = readValues(path_);
    if (!values) return std::nullopt;
    auto found = values->find(key);
    if (found == values->end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

void UserDefaults::setString(const std::string& key, const std::optional<std::string>& value) {
    std::lock_guard lock(fileMutex());
    auto values = readValues(path_);
    if (!values) {
        log("UserDefaults: cannot save " + key + " over the damaged file");
        return;
    }
    if (value) (*values)[key] = *value;
    else values->erase(key);
    std::string error;
    if (!files::writeAtomically(path_, values->dump(2, ' ', false, nlohmann::json::error_handler_t::replace), &error))
        log("UserDefaults: cannot save " + key + ": " + error);
}

}  // namespace platform
