/*
 * Compares two strings by visiting every byte of the longer one and OR-ing the differences, with
 * no early exit.
 */
#include "SameSecret.h"

namespace standin {
bool sameSecret(const std::string& a, const std::string& b) {
    // A length mismatch alone fails the comparison, so the zero padding below cannot make "ab"
    // equal "ab" plus a zero byte.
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
