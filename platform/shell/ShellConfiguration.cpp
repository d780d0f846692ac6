/*
 * Reads the shell configuration from JSON text, filling a ShellConfiguration that starts from its
 * defaults. Each section has its own reader. A missing key is skipped silently, while a value of
 * the wrong type is left out and logged through complain. Because one bad entry drops only itself,
 * a partly wrong file still gives the rest of its settings.
 */
#include "platform/shell/ShellConfiguration.h"

#include "platform/foundation/AsciiText.h"
#include "platform/foundation/Log.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace {

using nlohmann::json;

void complain(const std::string& what) { platform::log("Shell configuration: " + what + " left out"); }

// A missing key gives an empty list with no log; a non-list is logged and also gives an empty
// list. Entries that are not texts are dropped one by one, e.g. ["a", 1, "b"] gives {"a", "b"}.
std::vector<std::string> readTextList(const json& root, const char* key) {
    std::vector<std::string> texts;
    auto found = root.find(key);
    if (found == root.end()) return texts;
    if (!found->is_array()) {
        complain(std::string("\"") + key + "\" (not a list)");
        return texts;
    }
    for (const auto& entry : *found) {
        if (entry.is_string()) {
            texts.push_back(entry.get<std::string>());
        } else {
            complain(std::string("an entry of \"") + key + "\" (not a text)");
        }
    }
    return texts;
}

void readPlugins(const json& root, ShellConfiguration& configuration) {
    auto plugins = root.find("plugins");
    if (plugins == root.end()) return;
    // complain returns nothing, so this logs and leaves the function in one statement.
    if (!plugins->is_object()) return complain("\"plugins\" (not an object)");
    for (const auto& [service, entry] : plugins->items()) {
        // find is only called on objects; otherwise entry.end() stands for "not found", so the
        // check below covers both cases.
        auto className = entry.is_object() ? entry.find("class") : entry.end();
        if (!entry.is_object() || className == entry.end() || !className->is_string()) {
            complain("the plug-in entry " + json(service).dump() + " (no class name)");
            continue;
        }
        // Keys are lower-cased, so "Keyboard" and "keyboard" share one entry. The one read later
        // in the object's sorted key order wins.
        configuration.pluginClasses[platform::asciiLowerCase(service)] = className->get<std::string>();
        auto onload = entry.find("onload");
        // Only a JSON true counts; "true" as a text or 1 does not start the plug-in.
        if (onload != entry.end() && onload->is_boolean() && onload->get<bool>()) {
            // Kept as written, not lower-cased; getCommandInstance lower-cases it when looking it
            // up.
            configuration.startupPlugins.push_back(service);
        }
    }
}

void readPreferences(const json& root, ShellConfiguration& configuration) {
    auto preferences = root.find("preferences");
    if (preferences == root.end()) return;
    if (!preferences->is_object()) return complain("\"preferences\" (not an object)");
    for (const auto& [name, value] : preferences->items()) {
        if (value.is_string()) {
            configuration.preferences[name] = value.get<std::string>();
        } else if (value.is_primitive() && !value.is_null()) {
            // Numbers and booleans are kept as their JSON text, e.g. 5 becomes "5" and true
            // becomes "true". Null, arrays and objects fall through to the log.
            configuration.preferences[name] = value.dump();
        } else {
            complain("the preference " + json(name).dump());
        }
    }
}

std::optional<std::string> readText(const json& root, const char* key) {
    auto found = root.find(key);
    if (found == root.end()) return std::nullopt;
    if (found->is_string()) return found->get<std::string>();
    complain(std::string("\"") + key + "\" (not a text)");
    return std::nullopt;
}

}  // namespace

ShellConfiguration ShellConfiguration::parse(const std::string& jsonText) {
    ShellConfiguration configuration;
    // Parsing without exceptions: bad syntax gives a discarded value, which is not an object, so
    // the defaults apply.
    json root = json::parse(jsonText, nullptr, false);
    if (!root.is_object()) {
        platform::log("Shell configuration: not a JSON object; the defaults apply");
        return configuration;
    }
    // A missing or non-text startPage keeps the default "index.html".
    if (auto startPage = readText(root, "startPage")) configuration.startPage = *startPage;
    configuration.errorPage = readText(root, "errorPage");
    readPlugins(root, configuration);
    configuration.allowNavigation = readTextList(root, "allowNavigation");
    configuration.allowBridge = readTextList(root, "allowBridge");
    readPreferences(root, configuration);
    return configuration;
}

ShellConfiguration ShellConfiguration::load(const std::string& filePath) {
    // Binary mode keeps the bytes unchanged for the JSON parser.
    std::ifstream file(filePath, std::ios::binary);
    if (!file) {
        platform::log("Shell configuration: cannot read " + filePath + "; the defaults apply");
        return {};
    }
    std::ostringstream text;
    // Reads the whole file into memory before parsing.
    text << file.rdbuf();
    return parse(text.str());
}
