// Any text: decoded UTF-8 or absent; encoding then decoding gives the text back.
#include "platform/foundation/JsonReading.h"
#include "util/UrlUtil.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    auto decoded = UrlUtil::decode(text);
    if (decoded && !platform::decodeUtf8(*decoded)) std::abort();
    auto encoded = UrlUtil::encode(text);
    if (encoded && UrlUtil::decode(*encoded) != text) std::abort();
    return 0;
}
