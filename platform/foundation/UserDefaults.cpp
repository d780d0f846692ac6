#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/Files.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/Log.h"

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <mutex>

namespace platform {

namespace {

std::mutex& fileMutex() {
    static std::mutex mutex;
    return mutex;
}

// A missing or unreadable file holds no values.
nlohmann::json readValues(const std::string& path) {
    auto bytes = files::readAll(path);
    if (!bytes) return nlohmann::json::object();
    auto values = nlohmann::json::parse(*bytes, nullptr, false);
    return values.is_object() ? values : nlohmann::json::object();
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
    auto found = values.find(key);
    if (found == values.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

void UserDefaults::setString(const std::string& key, const std::optional<std::string>& value) {
    std::lock_guard lock(fileMutex());
    auto values = readValues(path_);
    if (value) values[key] = *value;
    else values.erase(key);
    std::string error;
    if (!files::writeAtomically(path_, values.dump(2, ' ', false, nlohmann::json::error_handler_t::replace), &error))
        log("UserDefaults: cannot save " + key + ": " + error);
}

}  // namespace platform
