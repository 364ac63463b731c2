#include "util/encoding/hex_url.h"

#include <array>

namespace prj {

namespace {

constexpr char kUpperDigits[] = "0123456789ABCDEF";
constexpr char kLowerDigits[] = "0123456789abcdef";

constexpr std::array<int8_t, 256> make_digit_table() {
    std::array<int8_t, 256> table{};
    for (auto& v : table) v = -1;
    for (int i = 0; i < 10; ++i) table['0' + i] = static_cast<int8_t>(i);
    for (int i = 0; i < 6; ++i) {
        table['A' + i] = static_cast<int8_t>(10 + i);
        table['a' + i] = static_cast<int8_t>(10 + i);
    }
    return table;
}

constexpr std::array<int8_t, 256> kDigitValue = make_digit_table();

bool is_unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// Decodes one "%XX" at text[i]; answers the byte, or -1 when the escape is cut short or invalid.
int percent_byte(const char* text, uint32_t length, uint32_t i) {
    if (length - i < 3) return -1;
    const int hi = hex_digit_value(static_cast<unsigned char>(text[i + 1]));
    const int lo = hex_digit_value(static_cast<unsigned char>(text[i + 2]));
    if (hi < 0 || lo < 0) return -1;
    return hi * 16 + lo;
}

}  // namespace

int hex_digit_value(unsigned char byte) {
    return kDigitValue[byte];
}

std::string hex_encode(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += kUpperDigits[c >> 4];
        out += kUpperDigits[c & 15];
    }
    return out;
}

std::string hex_decode(const std::string& text) {
    std::string out;
    std::string::size_type i = 0;
    if (text.size() % 2 != 0) {
        const int first = hex_digit_value(static_cast<unsigned char>(text[0]));
        if (first < 0) return out;
        out += static_cast<char>(first);
        i = 1;
    }
    for (; i + 1 < text.size(); i += 2) {
        const int hi = hex_digit_value(static_cast<unsigned char>(text[i]));
        const int lo = hex_digit_value(static_cast<unsigned char>(text[i + 1]));
        if (hi < 0 || lo < 0) break;
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}

void hex_byte_lower(char* out, uint8_t byte) {
    out[0] = kLowerDigits[byte >> 4];
    out[1] = kLowerDigits[byte & 15];
}

void hex_u16_lower(char* out, uint32_t value) {
    hex_byte_lower(out, static_cast<uint8_t>(value >> 8));
    hex_byte_lower(out + 2, static_cast<uint8_t>(value));
}

std::string url_encode(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        if (is_unreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kUpperDigits[c >> 4];
            out += kUpperDigits[c & 15];
        }
    }
    return out;
}

std::string url_decode(const std::string& text) {
    std::string out;
    const auto length = static_cast<uint32_t>(text.size());
    for (uint32_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            const int byte = percent_byte(text.data(), length, i);
            if (byte < 0) break;
            out += static_cast<char>(byte);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

int url_decode_to(char* out, uint32_t out_size, const char* text, uint32_t text_length) {
    if (out == nullptr || text == nullptr) return -1;
    uint32_t written = 0;
    for (uint32_t i = 0; i < text_length && written < out_size && text[i] != '\0'; ++i) {
        const char c = text[i];
        if (c == '+') {
            out[written++] = ' ';
        } else if (c == '%') {
            const int byte = percent_byte(text, text_length, i);
            if (byte < 0) break;
            out[written++] = static_cast<char>(byte);
            i += 2;
        } else {
            out[written++] = c;
        }
    }
    return static_cast<int>(written);
}

}  // namespace prj
