#pragma once
#include <string>

namespace standin {

// Compares without leaking, through its running time, where two keys differ.
bool sameSecret(const std::string& a, const std::string& b);

}  // namespace standin
