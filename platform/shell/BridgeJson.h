#pragma once
// JSON on the page bridge's path. A page call may carry megabytes of text,
// which nlohmann's reader and writer handle a byte at a time; these read and
// write exactly the JSON that nlohmann::json::parse and compact dump do, but
// move runs of text that need no escaping in one piece.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace shell_bridge {

// As nlohmann::json::parse(text, nullptr, false): the value, or a discarded
// value when the text is no JSON. Lists and objects nested deeper than
// `maxDepth` are refused as well (discarded).
nlohmann::json readJson(std::string_view text, std::size_t maxDepth);

// Appends value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace):
// compact, UTF-8 kept, bytes that are no UTF-8 replaced by U+FFFD.
void appendJson(std::string& out, const nlohmann::json& value);
// The same for a text, as a JSON string.
void appendJsonString(std::string& out, std::string_view text);

}  // namespace shell_bridge
