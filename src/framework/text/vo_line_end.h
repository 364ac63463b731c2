// Line-end counting and conversion between CR, LF and CR LF, for 8-bit and 16-bit text.
#pragma once

#include <cstdint>

inline constexpr int32_t VO_LINE_END_CR = 0;
inline constexpr int32_t VO_LINE_END_LF = 1;
inline constexpr int32_t VO_LINE_END_CRLF = 2;

struct VoLineEndCounts {
    int32_t loneCr;
    int32_t loneLf;
    int32_t crLf;   // a CR LF pair is one line end
    int32_t total;
};

void VoLineEndCount(VoLineEndCounts* out, const char* text, int32_t length);
void VoWLineEndCount(VoLineEndCounts* out, const char16_t* text, int32_t length);

// Characters of the converted text plus its terminator (the 16-bit form answers in bytes);
// 0 for a null text, length 0 or an unknown mode.
int32_t VoLineEndConvertedSize(int32_t mode, const char* text, int32_t length);
int32_t VoWLineEndConvertedSize(int32_t mode, const char16_t* text, int32_t length);

// Writes the converted text and a terminator; returns the characters written, terminator
// included (the 16-bit form answers in bytes). The destination holds the converted size.
int32_t VoLineEndConvert(char* destination, int32_t mode, const char* source, int32_t length);
int32_t VoWLineEndConvert(char16_t* destination, int32_t mode, const char16_t* source, int32_t length);
