// Any bytes: a container or absent, never a crash, a leak or a hang.
#include "util/dravoHttp.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto value = dravoHttp::toDictByData(std::string(reinterpret_cast<const char*>(data), size));
    if (value && !value->is_object() && !value->is_array()) std::abort();
    if (value) (void)value->dump();
    return 0;
}
