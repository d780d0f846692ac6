#include "Digests.h"

#include <glib.h>

#include <algorithm>
#include <cctype>

namespace standin {
namespace {

std::string hexDigest(GChecksumType type, const std::string& text) {
    g_autofree gchar* digest =
        g_compute_checksum_for_data(type, reinterpret_cast<const guchar*>(text.data()), text.size());
    return digest;
}

}  // namespace

std::string md5UpperHex(const std::string& text) {
    std::string hex = hexDigest(G_CHECKSUM_MD5, text);
    std::transform(hex.begin(), hex.end(), hex.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return hex;
}

std::string sha256Hex(const std::string& text) {
    return hexDigest(G_CHECKSUM_SHA256, text);
}

bool sameSecret(const std::string& a, const std::string& b) {
    unsigned char difference = a.size() == b.size() ? 0 : 1;
    const std::string& longer = a.size() >= b.size() ? a : b;
    for (std::size_t i = 0; i < longer.size(); ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        difference |= static_cast<unsigned char>(x ^ y);
    }
    return difference == 0;
}

}  // namespace standin
