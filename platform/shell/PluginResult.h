#pragma once
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

enum class CommandStatus : int { NoResult = 0, OK = 1, Error = 9 };

// An answer to one page call. The message is JSON null when there is none.
struct PluginResult {
    CommandStatus status = CommandStatus::NoResult;
    nlohmann::json message;
    bool keepCallback = false;

    static PluginResult withText(CommandStatus status, const std::optional<std::string>& text) {
        return {status, text ? nlohmann::json(*text) : nlohmann::json(), false};
    }
    static PluginResult withParts(CommandStatus status, nlohmann::json parts) {
        return {status, std::move(parts), false};
    }
};
