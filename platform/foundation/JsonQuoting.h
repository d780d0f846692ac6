#pragma once
#include <string>
#include <string_view>

namespace platform {

// The text as a JSON string, quotes included, with everything outside ASCII
// escaped and bytes that are no UTF-8 replaced: a name that came from a page
// or server can then neither end a quoted value nor forge a log line.
std::string jsonQuoted(std::string_view text);

}  // namespace platform
