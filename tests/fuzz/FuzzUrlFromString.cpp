// Any bytes: a URL only of printable ASCII, whose parts can be read without a
// crash, and whose form for logs holds no query or fragment.
#include "platform/foundation/Url.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto url = platform::Url::fromString(text);
    if (!url) return 0;
    for (unsigned char c : url->absoluteString())
        if (c <= 0x20 || c >= 0x7F) std::abort();
    (void)url->scheme();
    (void)url->filePath();
    (void)url->queryItems();
    if (auto shown = url->loggableString(); shown && shown->find_first_of("?#") != std::string::npos) std::abort();
    auto roundTrip = platform::Url::fileUrl(url->filePath());
    if (!platform::Url::fromString(roundTrip.absoluteString())) std::abort();
    return 0;
}
