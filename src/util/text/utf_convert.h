// Conversions between UTF-8 byte texts and 16-bit unit texts.
//
// The 16-bit side holds one unit per character: characters beyond U+FFFF are validated on input
// but kept only as the low 16 bits of their code point; no surrogate pairs are produced or joined.
// UTF-8 input is validated strictly (the well-formed sequences of the Unicode standard).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace prj {

// Validates one UTF-8 sequence. Answers its byte count (1-4) and, when out is not null, stores the
// sequence's low 16 bits; 0 for a zero byte (0 stored) or a null text; -1 for an invalid sequence
// or a non-null text with nothing available; -2 when the lead byte asks for more bytes than are
// available (decided before any further byte is read).
int utf8_decode(char16_t* out, const char* text, std::size_t available);

// One unit as UTF-8 (1, 2 or 3 bytes; surrogate units too). A null out writes nothing, answers 0.
int utf8_encode_unit(char* out, char16_t unit);
// The byte count utf8_encode_unit would write.
int utf8_unit_length(char16_t unit);

bool is_printable_unit(char16_t unit);  // 32 and above, except 127
bool is_space_unit(char16_t unit);      // 9-13 and 32

// Byte length of the longest run of whole valid characters that fits in limit bytes (-1: no
// limit), stopping at a zero byte; -1 when an invalid sequence comes first.
int utf8_prefix_length(const char* text, int limit);
// Characters up to limit (-1: none) or the zero byte, counted by lead bytes; -1 for a byte that
// cannot start a sequence. Continuation bytes are skipped unchecked, but never past a zero byte.
int utf8_count_chars(const char* text, int limit);
// UTF-8 byte length of the longest run of whole units that fits in limit bytes (-1: none),
// stopping at the zero unit.
int utf16_utf8_length(const char16_t* text, int limit);

// Decodes n characters; answers n, or the index of the zero unit (stored) when the text ends
// first, or -1 for an invalid sequence.
int utf8_to_utf16_n(char16_t* out, const char* text, int n);
// Decodes until the bytes are used up, a zero byte, a sequence cut short by the end, or a full
// output; a zero unit follows when there is room. Answers the units stored, or -1 when invalid.
int utf8_to_utf16(char16_t* out, std::size_t capacity, const char* bytes, std::size_t count);
// With a null out: the UTF-8 length of the whole text, and *text becomes null. Otherwise converts
// while each unit's bytes fit in the capacity. On reaching the zero unit with a byte to spare it
// writes a zero byte and sets *text to null; when the next unit, or the terminator, does not fit,
// *text points at it and nothing is written past the capacity. Answers the bytes written, the
// terminator excluded.
int utf16_to_utf8(char* out, const char16_t** text, std::size_t capacity);

// One unit per character; stops at a zero byte or a sequence cut short by the end (keeping what
// came before); any invalid sequence gives an empty result.
std::u16string utf8_to_wstring(const char* bytes, std::size_t count);
std::u16string utf8_to_wstring(const std::string& text);

namespace detail {
// Strict decode of one sequence into its full code point: byte count, -1 invalid, -2 cut short.
int decode_utf8_sequence(const unsigned char* bytes, std::size_t available, uint32_t* code_point);
}  // namespace detail

}  // namespace prj
