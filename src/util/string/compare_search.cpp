/*
 * Orders and searches runs of characters given as pointer and length, so zero bytes are ordinary
 * data and no terminator is needed. The comparisons walk the common length first and let the
 * lengths decide when that part is equal. The std::string overloads forward to the pointer forms,
 * and both case-insensitive pointer forms share one template.
 */
#include "util/string/string_util.h"

#include <cctype>
#include <cstring>
#include <type_traits>

namespace prj {

namespace {

// Compares instead of subtracting, since a difference such as 3000000000 - 0 does not fit an int.
int length_order(uint32_t a_len, uint32_t b_len) {
    if (a_len == b_len) return 0;
    return a_len < b_len ? -1 : 1;
}

// Case folding of the default locale, for 8-bit bytes and 16-bit units alike: only A-Z change.
int fold(uint32_t unit) {
    // tolower takes only unsigned char values and EOF, so units above 0xFF bypass it.
    return unit <= 0xFF ? std::tolower(static_cast<int>(unit)) : static_cast<int>(unit);
}

template <typename Char>
int compare_nocase_impl(const Char* a, uint32_t a_len, const Char* b, uint32_t b_len) {
    using Unit = std::make_unsigned_t<Char>;
    const uint32_t common = a_len < b_len ? a_len : b_len;
    for (uint32_t i = 0; i < common; ++i) {
        // Going through the unsigned type keeps byte 0xE9 at 233. Sign-extended, it would exceed
        // 0xFF and miss the folding.
        const int fa = fold(static_cast<Unit>(a[i]));
        const int fb = fold(static_cast<Unit>(b[i]));
        if (fa != fb) return fa - fb;
    }
    return length_order(a_len, b_len);
}

}  // namespace

int compare_range(const char* a, uint32_t a_len, const char* b, uint32_t b_len) {
    const uint32_t common = a_len < b_len ? a_len : b_len;
    // With no common bytes memcmp is not called, so an empty range may come with a null pointer.
    if (common != 0) {
        const int order = std::memcmp(a, b, common);
        if (order != 0) return order < 0 ? -1 : 1;
    }
    return length_order(a_len, b_len);
}

int compare_range(const std::string& a, const std::string& b) {
    return compare_range(a.data(), static_cast<uint32_t>(a.size()), b.data(),
                         static_cast<uint32_t>(b.size()));
}

int compare_range(const char16_t* a, uint32_t a_len, const char16_t* b, uint32_t b_len) {
    const uint32_t common = a_len < b_len ? a_len : b_len;
    for (uint32_t i = 0; i < common; ++i) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return length_order(a_len, b_len);
}

int compare_nocase(const char* a, uint32_t a_len, const char* b, uint32_t b_len) {
    return compare_nocase_impl(a, a_len, b, b_len);
}

int compare_nocase(const std::string& a, const std::string& b) {
    return compare_nocase(a.data(), static_cast<uint32_t>(a.size()), b.data(),
                          static_cast<uint32_t>(b.size()));
}

int compare_nocase(const char16_t* a, uint32_t a_len, const char16_t* b, uint32_t b_len) {
    return compare_nocase_impl(a, a_len, b, b_len);
}

const char* find_bytes(const char* hay, uint32_t hay_len, const char* needle, uint32_t needle_len) {
    if (needle_len == 0) return hay;
    if (hay_len < needle_len) return nullptr;
    const char* last_start = hay + (hay_len - needle_len);
    for (const char* p = hay; p <= last_start; ++p) {
        // Jumps to the next match of the first byte; the count is the number of starts left to
        // try. With 5 bytes of hay and a needle of 2, last_start is hay + 3 and the first call
        // scans 4 bytes.
        p = static_cast<const char*>(std::memchr(p, needle[0], static_cast<size_t>(last_start - p) + 1));
        if (p == nullptr) return nullptr;
        if (std::memcmp(p, needle, needle_len) == 0) return p;
    }
    return nullptr;
}

const char* find_last_byte(const char* data, char byte, uint32_t len) {
    if (len == 0) return nullptr;
    return static_cast<const char*>(memrchr(data, static_cast<unsigned char>(byte), len));
}

}  // namespace prj
