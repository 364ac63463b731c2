/*
 * Copies text into buffers of a given size without writing past them, in two families. The strl
 * functions look for the source's NUL and answer the length they wanted to store, so a result of
 * size or more means the text was cut. The copy functions at the end take a byte count, copy
 * whatever those bytes hold and answer how many were copied; they differ in how they terminate.
 */
#include "util/string/string_util.h"

#include <cstring>

namespace prj {

namespace {

template <typename Char>
uint32_t bounded_length(const Char* src, uint32_t n) {
    uint32_t length = 0;
    while (length < n && src[length] != 0) ++length;
    return length;
}

template <typename Char>
uint32_t strlcpy_n_impl(Char* dst, const Char* src, uint32_t size, uint32_t n) {
    // For "abcdef" with size 4 and n 6 this stores "abc" and a NUL and answers 6. With size 8 and
    // n 3 it stores "abc" without a NUL. For "abc" with size 8 and n 5 the source's own NUL is
    // copied along.
    const uint32_t length = bounded_length(src, n);
    if (size == 0) return length;
    if (length < n && length < size) {
        std::memcpy(dst, src, (length + 1) * sizeof(Char));
    } else if (length == n && n < size) {
        // No terminator within the bound: the caller gets exactly n units and terminates itself.
        std::memcpy(dst, src, n * sizeof(Char));
    } else {
        std::memcpy(dst, src, (size - 1) * sizeof(Char));
        dst[size - 1] = 0;
    }
    return length;
}

}  // namespace

uint32_t strlcpy(char* dst, const char* src, uint32_t size) {
    const uint32_t length = static_cast<uint32_t>(std::strlen(src));
    if (size == 0) return length;
    const uint32_t count = length < size ? length : size - 1;
    std::memcpy(dst, src, count);
    dst[count] = '\0';
    return length;
}

uint32_t strlcat(char* dst, const char* src, uint32_t size) {
    const void* nul = std::memchr(dst, 0, size);
    // Without a NUL within size nothing is written, and the result is at least size, so it reads
    // as cut off.
    if (nul == nullptr) return size + static_cast<uint32_t>(std::strlen(src));
    const uint32_t pos = static_cast<uint32_t>(static_cast<const char*>(nul) - dst);
    return pos + strlcpy(dst + pos, src, size - pos);
}

uint32_t strlcpy_n(char* dst, const char* src, uint32_t size, uint32_t n) {
    return strlcpy_n_impl(dst, src, size, n);
}

uint32_t wstrlcpy_n(char16_t* dst, const char16_t* src, uint32_t size, uint32_t n) {
    return strlcpy_n_impl(dst, src, size, n);
}

uint32_t copy_limit(uint32_t size, uint32_t n) {
    // Tested first because size - 1 would wrap round to the largest value.
    if (size == 0) return 0;
    return n < size - 1 ? n : size - 1;
}

uint32_t saturating_sub(uint32_t a, uint32_t b) {
    return a > b ? a - b : 0;
}

uint32_t terminate_if_room(char* buf, uint32_t size, uint32_t pos) {
    if (pos >= size) return 0;
    buf[pos] = '\0';
    return 1;
}

uint32_t zero_fill_tail(char* buf, uint32_t size, uint32_t pos) {
    const uint32_t count = saturating_sub(size, pos);
    if (count != 0) std::memset(buf + pos, 0, count);
    return count;
}

uint32_t copy_bounded(char* dst, uint32_t size, const char* src, uint32_t n) {
    // The copy may fill the buffer to its last byte: size 4 and n 4 leave no NUL, while n 3 leaves
    // one at offset 3.
    const uint32_t count = n < size ? n : size;
    if (count != 0) std::memcpy(dst, src, count);
    terminate_if_room(dst, size, count);
    return count;
}

uint32_t copy_terminated(char* dst, uint32_t size, const char* src, uint32_t n) {
    if (size == 0) return 0;
    const uint32_t count = copy_limit(size, n);
    if (count != 0) std::memcpy(dst, src, count);
    dst[count] = '\0';
    return count;
}

uint32_t copy_padded(char* dst, uint32_t size, const char* src, uint32_t n) {
    if (size == 0) return 0;
    const uint32_t count = copy_limit(size, n);
    if (count != 0) std::memcpy(dst, src, count);
    // count is at most size - 1, so at least one zero follows the text: size 8 and n 3 give 3
    // bytes and 5 zeros.
    zero_fill_tail(dst, size, count);
    return count;
}

}  // namespace prj
