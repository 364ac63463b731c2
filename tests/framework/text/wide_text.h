// Helpers for tests of 16-bit text: readable narrow copies for assertions.
#pragma once

#include <string>

// ASCII view of 16-bit text; other units show as \uXXXX.
inline std::string Narrow(const char16_t* text, size_t n = std::string::npos) {
    std::string out;
    for (size_t i = 0; i < n && text[i] != 0; ++i) {
        char16_t c = text[i];
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
        } else {
            char code[8];
            snprintf(code, sizeof(code), "\\u%04X", static_cast<unsigned>(c));
            out += code;
        }
    }
    return out;
}

inline std::u16string Wide(const char* text) {
    std::u16string out;
    for (; *text != 0; ++text) out.push_back(static_cast<unsigned char>(*text));
    return out;
}
