#pragma once
// Text put into HTML or XML markup.
#include <string>
#include <string_view>

namespace platform {

// `text` with the characters that markup gives a meaning to written as
// entities; bytes that are no UTF-8 become U+FFFD first.
std::string escapeMarkup(std::string_view text);

}  // namespace platform
