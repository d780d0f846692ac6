/*
 * Dumps compactly (indent -1) with ensure_ascii on, replacing invalid UTF-8 instead of throwing.
 */
#include "platform/foundation/JsonQuoting.h"

#include <nlohmann/json.hpp>

namespace platform {

std::string jsonQuoted(std::string_view text) {
    return nlohmann::json(text).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

}  // namespace platform
