#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

// One page call.
struct PluginCommand {
    std::optional<std::string> callbackId;
    std::string service;  // empty: missing
    std::string action;   // empty: missing
    nlohmann::json arguments = nlohmann::json::array();
    // The document whose token the call bore; its answers go there and
    // nowhere else. 0: made by no document.
    std::uint64_t document = 0;

    // Argument `index`, or absent past the end of the list. JSON null is present.
    const nlohmann::json* argumentAt(std::size_t index) const {
        return arguments.is_array() && index < arguments.size() ? &arguments[index] : nullptr;
    }
};
