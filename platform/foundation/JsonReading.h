#pragma once
// JSON reading of UTF-8, UTF-16 and UTF-32 text in either byte order, with or
// without a byte-order mark. Only an object or an array is accepted at the top.
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace platform {

std::optional<nlohmann::json> readJsonContainer(std::string_view bytes);

// The bytes as UTF-8 text, or absent when they are not valid UTF-8.
std::optional<std::string> decodeUtf8(std::string_view bytes);

}  // namespace platform
