#pragma once
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

// One page call.
struct PluginCommand {
    std::optional<std::string> callbackId;
    std::string service;  // empty: missing
    std::string action;   // empty: missing
    nlohmann::json arguments = nlohmann::json::array();

    // Argument `index`, or absent past the end of the list. JSON null is present.
    const nlohmann::json* argumentAt(std::size_t index) const {
        return arguments.is_array() && index < arguments.size() ? &arguments[index] : nullptr;
    }
};
