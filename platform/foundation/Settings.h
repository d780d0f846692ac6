#pragma once
// Non-secret settings come from settings.json in the application package.
// Secrets come from the environment (FENDARO_<NAME>) or from secrets.json in the
// configuration folder, which is used only when no one but the user can read it.
// Neither function logs a value.
#include <optional>
#include <string>

namespace platform::settings {

std::optional<std::string> value(const std::string& key);
std::optional<std::string> secret(const std::string& name);

// The user-only secrets file: $XDG_CONFIG_HOME/fendaro/secrets.json, or
// $FENDARO_HOME/config/secrets.json.
std::string secretsFilePath();

}  // namespace platform::settings
