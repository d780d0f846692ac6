/*
 * Computes MD5, SHA-1 and SHA-256 digests with GLib as hex text: lowercase, except for MD5, which
 * is uppercased.
 */
#include "platform/foundation/Digest.h"

#include <glib.h>

namespace platform {

namespace {

std::string hexDigest(GChecksumType type, std::string_view bytes) {
    // g_autofree releases GLib's buffer once it has been copied into the returned std::string.
    g_autofree gchar* digest =
        g_compute_checksum_for_data(type, reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    return digest;
}

}  // namespace

std::string md5UpperHex(std::string_view bytes) {
    g_autofree gchar* upper = g_ascii_strup(hexDigest(G_CHECKSUM_MD5, bytes).c_str(), -1);
    return upper;
}

std::string sha1Hex(std::string_view bytes) { return hexDigest(G_CHECKSUM_SHA1, bytes); }

std::string sha256Hex(std::string_view bytes) { return hexDigest(G_CHECKSUM_SHA256, bytes); }

}  // namespace platform
