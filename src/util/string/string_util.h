// Free functions on byte strings, 16-bit strings and std::string.
//
// Sizes and counts are unsigned 32-bit; for the 16-bit forms they count units, not bytes. The
// functions on raw buffers never allocate and touch nothing beyond the sizes passed in, except that
// strlcpy and strlcat read the whole source to compute their result. Character classes and case
// folding are the C library's in the default locale. Nothing here keeps state or throws of its own.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

namespace prj {

// ---- Bounded copies into fixed buffers ----

// BSD strlcpy: copies up to size-1 bytes and terminates (size 0: dst untouched). Answers the full
// length of src, so a result >= size means the text was cut.
uint32_t strlcpy(char* dst, const char* src, uint32_t size);
inline constexpr auto& UtilStrlcpy = strlcpy;

// BSD strlcat: appends src after the text in dst (looked for within size bytes). Answers the
// length the whole text would have; when dst holds no NUL within size, nothing is written and the
// result is size + length of src.
uint32_t strlcat(char* dst, const char* src, uint32_t size);

// Reads at most n bytes of src; L is the length of src within that bound. With L < n the text and
// its NUL are copied, cut to size-1 bytes plus NUL when they do not fit. With no NUL within n
// bytes and n < size, exactly n bytes are copied and NO terminator is written (dst's bytes after
// them stay as they were); otherwise size-1 bytes and a NUL. size 0 writes nothing. Answers L.
uint32_t strlcpy_n(char* dst, const char* src, uint32_t size, uint32_t n);
uint32_t wstrlcpy_n(char16_t* dst, const char16_t* src, uint32_t size, uint32_t n);

// count = min(n, size) bytes copied; a NUL follows when count < size. Answers count.
uint32_t copy_bounded(char* dst, uint32_t size, const char* src, uint32_t n);
// count = copy_limit(size, n) bytes copied, then a NUL (size 0: nothing). Answers count.
uint32_t copy_terminated(char* dst, uint32_t size, const char* src, uint32_t n);
// As copy_terminated, but zero-fills dst[count] to dst[size-1].
uint32_t copy_padded(char* dst, uint32_t size, const char* src, uint32_t n);
// Writes a NUL at buf[pos] when pos < size; answers 1 if it wrote, else 0.
uint32_t terminate_if_room(char* buf, uint32_t size, uint32_t pos);
// Zeroes buf[pos] to buf[size-1]; answers the number of bytes zeroed.
uint32_t zero_fill_tail(char* buf, uint32_t size, uint32_t pos);
// 0 when size is 0, else min(n, size-1).
uint32_t copy_limit(uint32_t size, uint32_t n);
// a - b when a > b, else 0.
uint32_t saturating_sub(uint32_t a, uint32_t b);

// ---- Three-way comparisons (negative, zero, positive) ----

// Unsigned bytes over the common length decide; with an equal prefix the shorter range is smaller.
int compare_range(const char* a, uint32_t a_len, const char* b, uint32_t b_len);
int compare_range(const std::string& a, const std::string& b);
int compare_range(const char16_t* a, uint32_t a_len, const char16_t* b, uint32_t b_len);

// As compare_range on ASCII-lower-cased bytes; the first difference answers folded(a) - folded(b).
int compare_nocase(const char* a, uint32_t a_len, const char* b, uint32_t b_len);
int compare_nocase(const std::string& a, const std::string& b);
int compare_nocase(const char16_t* a, uint32_t a_len, const char16_t* b, uint32_t b_len);

// ---- Searches ----

// First occurrence of the needle in hay, or null; an empty needle is found at hay.
const char* find_bytes(const char* hay, uint32_t hay_len, const char* needle, uint32_t needle_len);
// Last of the first len bytes of data equal to byte, or null.
const char* find_last_byte(const char* data, char byte, uint32_t len);

// ---- std::string conveniences ----

// Tokens of a text: every maximal run of characters that are not in a delimiter set. Leading,
// trailing and repeated delimiters give no empty tokens.
class StringList : public std::vector<std::string> {
public:
    StringList() = default;
    StringList(const std::string& text, const std::string& delimiters) { assign(text, delimiters); }
    // Replaces the list's contents with the tokens of text.
    void assign(const std::string& text, const std::string& delimiters);
};

// The tokens with separator between each two; empty for an empty list.
std::string join(const std::vector<std::string>& list, const std::string& separator);

// Every occurrence of pattern, left to right without overlap, replaced; replacements are never
// rescanned. An empty pattern leaves the text as it is.
std::string replace_all(const std::string& text, const std::string& pattern, const std::string& replacement);

// Without leading and trailing isspace() bytes.
std::string trim(const std::string& text);
std::string to_lower(const std::string& text);
std::string to_upper(const std::string& text);

// strtol/strtoul with 32-bit results, as on the library's original 32-bit long: no digits give 0,
// out-of-range values clamp (to_ulong: to 0xFFFFFFFF; a leading '-' negates modulo 2^32).
int32_t to_long(const char* text, int base = 10);
int32_t to_long(const std::string& text, int base = 10);
uint32_t to_ulong(const char* text, int base = 10);
uint32_t to_ulong(const std::string& text, int base = 10);
// strtod; the float form narrows the double.
double to_double(const std::string& text);
float to_float(const std::string& text);

// printf-style formatting (the library's formatter, util/text/format_output.h) into out, which
// receives the complete text (empty when the formatter fails). Answers out.
std::string& format(std::string& out, const char* fmt, ...);
std::string& vformat(std::string& out, const char* fmt, va_list args);

// h = h * 5 + c over the bytes, each taken as a signed char; wraps.
uint32_t hash_string(const char* text);

// The text up to and including the first "__DIVSKN"; else the text before the first "__"; else
// the whole text. The pointer form cuts its argument in place.
std::string cut_decorated_name(const std::string& text);
void cut_decorated_name(std::string* text);

}  // namespace prj
