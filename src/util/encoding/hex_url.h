// Hexadecimal and percent (URL) encodings of byte strings. Encoders write upper-case digits
// unless the name says otherwise; decoders accept either case.
#pragma once

#include <cstdint>
#include <string>

namespace prj {

// Value 0-15 of a hexadecimal digit, or -1 for any other byte.
int hex_digit_value(unsigned char byte);

// Each byte as two digits, high nibble first.
std::string hex_encode(const std::string& bytes);
// Pairs of digits back to bytes. An odd length takes the first digit alone as the first byte.
// Decoding stops at the first invalid pair and answers the bytes before it.
std::string hex_decode(const std::string& text);
// Lower-case digits into out: two for a byte, four (most significant first) for the low 16 bits.
void hex_byte_lower(char* out, uint8_t byte);
void hex_u16_lower(char* out, uint32_t value);

// Letters, digits and "-._~" are kept; every other byte becomes %XX.
std::string url_encode(const std::string& bytes);
// "+" gives a space, %XX a byte; a "%" without two valid digits ends the result there.
std::string url_decode(const std::string& text);
// As url_decode into out (no terminator written), also stopping at a NUL in the text and when out
// is full. Answers the bytes written, or -1 when out or text is null.
int url_decode_to(char* out, uint32_t out_size, const char* text, uint32_t text_length);

}  // namespace prj
