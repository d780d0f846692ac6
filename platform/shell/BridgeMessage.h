#pragma once
// The messages of the page bridge, after their token: a page call
// [callbackId, service, action, args] or an editing notice {"editing": bool}.
// Messages come from pages and are read as hostile: a message larger than
// kMaxMessageBytes or nested deeper than kMaxNestingDepth is refused before it
// is parsed.
#include "platform/shell/PluginCommand.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

namespace shell_bridge {

inline constexpr std::size_t kMaxMessageBytes = 16 * 1024 * 1024;
inline constexpr std::size_t kMaxNestingDepth = 512;

struct EditingNotice {
    bool editing = false;
};

struct Refusal {
    std::string reason;
};

using BridgeMessage = std::variant<PluginCommand, EditingNotice, Refusal>;

// The callback identifier may be null (no answer wanted) and the argument list
// may be left out or null. The arguments are moved into the command, never copied.
BridgeMessage parseBridgeMessage(std::string_view text);

// Whether lists and objects in the JSON text nest deeper than `limit`; strings
// are skipped, the rest is not checked.
bool nestsDeeperThan(std::string_view text, std::size_t limit);

}  // namespace shell_bridge
