#pragma once
// The page side of the bridge (platform/shell/bridge.js, built in).
#include <optional>
#include <string>
#include <string_view>

namespace shell_bridge {

// The script with `token` in place of its placeholder. The token is the proof,
// in every message, that it came from the script injected into one document.
std::string bridgeScript(std::string_view token);

// The token that bridgeScript wrote into `script`: what an engine that plays
// the page (in tests) sends with its messages.
std::optional<std::string> tokenOfBridgeScript(std::string_view script);

// 128 random bits as hexadecimal.
std::string newBridgeToken();

}  // namespace shell_bridge
