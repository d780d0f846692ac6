#pragma once
// The page side of the bridge (platform/shell/bridge.js, built into the host).
#include <string>
#include <string_view>

namespace desktop {

// The script with `token` in place of its placeholder. The token is the proof,
// in every page call, that the call came from the injected script itself.
std::string bridgeScript(std::string_view token);

// 128 random bits as hexadecimal.
std::string newBridgeToken();

}  // namespace desktop
