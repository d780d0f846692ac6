#pragma once
// Case of ASCII letters only, whatever the process's locale: URL schemes, hosts,
// service names and MIME types compare without regard to case in ASCII alone.
#include <string>
#include <string_view>

namespace platform {

inline std::string asciiLowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

}  // namespace platform
