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

// The secret `name` of a JSON secrets file, read only when the file is private
// to the user (a line without the value is logged otherwise).
std::optional<std::string> secretInFile(const std::string& path, const std::string& name);

// Moves every secret from the environment into the process: secret() still
// gives it, but no process started afterwards (the web engine's, a URL
// handler) inherits it, and the process's own environment as others can read
// it (/proc/<pid>/environ) no longer shows it. Call once at start, before any
// other thread or process is started.
void takeSecretsFromEnvironment();

// The user-only secrets file: $XDG_CONFIG_HOME/fendaro/secrets.json, or
// $FENDARO_HOME/config/secrets.json.
std::string secretsFilePath();

}  // namespace platform::settings
