/*
 * Builds the page script by substituting a token for each placeholder occurrence, and makes fresh
 * tokens of 32 lowercase hexadecimal digits drawn from std::random_device.
 */
#include "platform/desktop/BridgeScript.h"

#include "platform/desktop/BridgeScriptSource.h"

#include <array>
#include <cstdint>
#include <random>

namespace desktop {

std::string bridgeScript(std::string_view token) {
    static constexpr std::string_view placeholder = "__FENDARO_BRIDGE_TOKEN__";
    std::string script(kBridgeScriptSource);
    // The search resumes past the inserted token, so a token that itself contains the placeholder
    // is not replaced again.
    for (auto at = script.find(placeholder); at != std::string::npos; at = script.find(placeholder, at + token.size()))
        script.replace(at, placeholder.size(), token);
    return script;
}

std::string newBridgeToken() {
    std::random_device entropy;
    std::string token;
    for (int word = 0; word < 4; ++word) {
        std::uint32_t bits = entropy();
        for (int shift = 28; shift >= 0; shift -= 4) token += "0123456789abcdef"[(bits >> shift) & 0xf];
    }
    return token;
}

}  // namespace desktop
