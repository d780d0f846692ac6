#pragma once
#include <string>

namespace standin {

// 32 upper-case hexadecimal digits, the form WeChat Pay signatures take.
std::string md5UpperHex(const std::string& text);
// 64 lower-case hexadecimal digits.
std::string sha256Hex(const std::string& text);
// Compares without leaking, through its running time, where two keys differ.
bool sameSecret(const std::string& a, const std::string& b);

}  // namespace standin
