#pragma once
// Digests of every byte given (a zero byte too), as hexadecimal text.
#include <string>
#include <string_view>

namespace platform {

// 32 upper-case digits, the form WeChat Pay signatures take.
std::string md5UpperHex(std::string_view bytes);
// 40 lower-case digits.
std::string sha1Hex(std::string_view bytes);
// 64 lower-case digits.
std::string sha256Hex(std::string_view bytes);

}  // namespace platform
