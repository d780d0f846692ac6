/*
 * Turns the text of a bridge message, token already stripped, into a page call, an editing notice
 * or a refusal. parseBridgeMessage refuses by size, then by nesting depth using a scan that jumps
 * over strings, and only then parses. A parsed object goes to editingNotice, a list to pageCall,
 * and anything else, including text that is no JSON, is refused. pageCall moves strings and the
 * argument list out of the parsed value instead of copying them.
 */
#include "platform/shell/BridgeMessage.h"

#include "platform/shell/BridgeJson.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace shell_bridge {
namespace {

using nlohmann::json;

// Only an object with exactly one member, "editing", holding a boolean passes; {"editing": true,
// "x": 1} is refused because its size is 2.
BridgeMessage editingNotice(const json& notice) {
    auto editing = notice.find("editing");
    if (notice.size() != 1 || editing == notice.end() || !editing->is_boolean())
        return Refusal{"not an editing notice"};
    return EditingNotice{editing->get<bool>()};
}

// Takes the list by non-const reference because its elements are moved out. With three elements
// the arguments stay the default empty list.
BridgeMessage pageCall(json& call) {
    if (call.size() < 3 || call.size() > 4) return Refusal{"not a [callbackId, service, action, args] list"};
    json& callbackId = call[0];
    if (!call[1].is_string() || !call[2].is_string() || !(callbackId.is_null() || callbackId.is_string()))
        return Refusal{"not a [callbackId, service, action, args] list"};
    if (call.size() == 4 && !call[3].is_null() && !call[3].is_array())
        return Refusal{"not a [callbackId, service, action, args] list"};
    PluginCommand command;
    if (callbackId.is_string()) command.callbackId = std::move(callbackId.get_ref<std::string&>());
    command.service = std::move(call[1].get_ref<std::string&>());
    command.action = std::move(call[2].get_ref<std::string&>());
    // A null fourth element passes the check above but is not moved, so the empty argument list
    // stays.
    if (call.size() == 4 && call[3].is_array()) command.arguments = std::move(call[3]);
    return command;
}

// The quote that closes the string whose text starts at `from`, or npos. A
// quote after an odd number of backslashes is part of the text.
std::size_t closingQuote(std::string_view text, std::size_t from) {
    for (auto at = text.find('"', from); at != std::string_view::npos; at = text.find('"', at + 1)) {
        std::size_t backslashes = 0;
        while (at - backslashes > from && text[at - backslashes - 1] == '\\') ++backslashes;
        if (backslashes % 2 == 0) return at;
    }
    return std::string_view::npos;
}

}  // namespace

// Strings are skipped whole: a page call's text may be megabytes long.
bool nestsDeeperThan(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        char c = text[at];
        if (c == '"') {
            at = closingQuote(text, at + 1);
            // An unterminated string ends the scan with false; readJson then fails on the text and
            // the message is refused as no list.
            if (at == std::string_view::npos) return false;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

BridgeMessage parseBridgeMessage(std::string_view text) {
    if (text.size() > kMaxMessageBytes) return Refusal{"larger than 16 MiB"};
    if (nestsDeeperThan(text, kMaxNestingDepth)) return Refusal{"nested deeper than 512 levels"};
    json message = readJson(text, kMaxNestingDepth);
    if (message.is_object()) return editingNotice(message);
    if (message.is_array()) return pageCall(message);
    return Refusal{"not a [callbackId, service, action, args] list"};
}

}  // namespace shell_bridge
