// Any bytes, as a page may post them after a valid token: a page call comes
// out with a list of arguments, or the message is refused, never a crash. The
// bridge's JSON reader and writer must agree with nlohmann's on every input.
#include "platform/shell/BridgeJson.h"
#include "platform/shell/BridgeMessage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

namespace {

using nlohmann::json;

// The plain state machine that nestsDeeperThan must agree with.
bool nestsDeeperByteByByte(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

void measuresNestingAsByteByByte(std::string_view text) {
    for (std::size_t limit : {std::size_t{2}, shell_bridge::kMaxNestingDepth}) {
        if (shell_bridge::nestsDeeperThan(text, limit) != nestsDeeperByteByByte(text, limit)) std::abort();
    }
}

void readsAsNlohmann(std::string_view text) {
    if (shell_bridge::nestsDeeperThan(text, shell_bridge::kMaxNestingDepth)) return;
    json ours = shell_bridge::readJson(text, shell_bridge::kMaxNestingDepth);
    json theirs = json::parse(text, nullptr, false);
    if (ours.is_discarded() != theirs.is_discarded()) std::abort();
    if (ours.type() != theirs.type() || ours.dump() != theirs.dump()) std::abort();
}

void writesAsNlohmann(std::string_view text) {
    std::string ours;
    shell_bridge::appendJsonString(ours, text);
    if (ours != json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto message = shell_bridge::parseBridgeMessage(text);
    if (auto* command = std::get_if<PluginCommand>(&message)) {
        if (!command->arguments.is_array()) std::abort();
    }
    measuresNestingAsByteByByte(text);
    readsAsNlohmann(text);
    writesAsNlohmann(text);
    return 0;
}
