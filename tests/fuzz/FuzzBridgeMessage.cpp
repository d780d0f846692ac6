// Any bytes, as a page may post them after a valid token: a page call comes
// out with a list of arguments, or the message is refused, never a crash.
#include "platform/shell/BridgeMessage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto message = shell_bridge::parseBridgeMessage(text);
    if (auto* command = std::get_if<PluginCommand>(&message)) {
        if (!command->arguments.is_array()) std::abort();
    }
    return 0;
}
