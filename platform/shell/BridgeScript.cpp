/*
 * Builds the page bridge script with a token over each placeholder, reads the token back from such
 * a script, and makes new 32-digit hexadecimal tokens. tokenOfBridgeScript takes kTokenLength
 * characters at the first placeholder's place, so it matches only tokens of that length.
 */
#include "platform/shell/BridgeScript.h"

#include "platform/shell/BridgeScriptSource.h"

#include <cstdint>
#include <random>

namespace shell_bridge {
namespace {

constexpr std::string_view kPlaceholder = "__FENDARO_BRIDGE_TOKEN__";
constexpr std::size_t kTokenLength = 32;

}  // namespace

std::string bridgeScript(std::string_view token) {
    std::string script(kBridgeScriptSource);
    for (auto at = script.find(kPlaceholder); at != std::string::npos;
         at = script.find(kPlaceholder, at + token.size()))
        script.replace(at, kPlaceholder.size(), token);
    return script;
}

std::optional<std::string> tokenOfBridgeScript(std::string_view script) {
    std::string_view prefix = kBridgeScriptSource.substr(0, kBridgeScriptSource.find(kPlaceholder));
    if (!script.starts_with(prefix) || script.size() < prefix.size() + kTokenLength) return std::nullopt;
    return std::string(script.substr(prefix.size(), kTokenLength));
}

std::string newBridgeToken() {
    std::random_device entropy;
    std::string token;
    for (int word = 0; word < 4; ++word) {
        std::uint32_t bits = entropy();
        // Eight digits per 32-bit word, highest nibble first; four words give 32 digits.
        for (int shift = 28; shift >= 0; shift -= 4) token += "0123456789abcdef"[(bits >> shift) & 0xf];
    }
    return token;
}

}  // namespace shell_bridge
