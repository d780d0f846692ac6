// Any text: a dictionary whose keys and values hold no "&", never a crash.
#include "util/UrlUtil.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto query = UrlUtil::getData(std::string(reinterpret_cast<const char*>(data), size));
    if (!query) std::abort();
    for (const auto& [key, value] : *query)
        if (key.find('&') != std::string::npos || value.find_first_of("&=") != std::string::npos) std::abort();
    (void)UrlUtil::source(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
