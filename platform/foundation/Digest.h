#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace platform {

std::array<std::uint8_t, 16> md5(std::string_view bytes);
std::array<std::uint8_t, 20> sha1(std::string_view bytes);

}  // namespace platform
