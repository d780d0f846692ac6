#include "platform/foundation/Digest.h"

#include <glib.h>

namespace platform {

namespace {

template <std::size_t N>
std::array<std::uint8_t, N> digest(GChecksumType type, std::string_view bytes) {
    g_autoptr(GChecksum) checksum = g_checksum_new(type);
    g_checksum_update(checksum, reinterpret_cast<const guchar*>(bytes.data()), static_cast<gssize>(bytes.size()));
    std::array<std::uint8_t, N> result{};
    gsize length = result.size();
    g_checksum_get_digest(checksum, result.data(), &length);
    return result;
}

}  // namespace

std::array<std::uint8_t, 16> md5(std::string_view bytes) { return digest<16>(G_CHECKSUM_MD5, bytes); }

std::array<std::uint8_t, 20> sha1(std::string_view bytes) { return digest<20>(G_CHECKSUM_SHA1, bytes); }

}  // namespace platform
