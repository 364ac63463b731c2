// Functions over 16-bit strings (UTF-16 code units ended by a 0 unit; a unit is a character).
// Lengths and counts are in units; case folding knows only the ASCII letters.
#pragma once

#include <cstdint>

int32_t VoWcsLen(const char16_t* text);
// Bytes including the terminator: 2 x length + 2.
int32_t VoWcsSize(const char16_t* text);
char16_t* VoWcsCpy(char16_t* destination, const char16_t* source);
char16_t* VoWcsCat(char16_t* destination, const char16_t* source);
// Copies count units, padding with 0 after the source's end; adds no terminator when the source
// has count units or more.
char16_t* VoWcsNCpy(char16_t* destination, const char16_t* source, int32_t count);
// Appends at most count units, then a terminator.
char16_t* VoWcsNCat(char16_t* destination, const char16_t* source, int32_t count);
// Difference of the first differing units (first - second), else 0.
int32_t VoWcsCmp(const char16_t* a, const char16_t* b);
int32_t VoWcsNCmp(const char16_t* a, const char16_t* b, int32_t count);
int32_t VoWcsICmp(const char16_t* a, const char16_t* b);
int32_t VoWcsNICmp(const char16_t* a, const char16_t* b, int32_t count);
char16_t* VoWcsChr(const char16_t* text, char16_t c);
char16_t* VoWcsRChr(const char16_t* text, char16_t c);
// Null when either string is empty.
char16_t* VoWcsStr(const char16_t* text, const char16_t* pattern);
char16_t* VoWcsPBrk(const char16_t* text, const char16_t* set);
int32_t VoWcsSpn(const char16_t* text, const char16_t* set);
int32_t VoWcsCSpn(const char16_t* text, const char16_t* set);
char16_t* VoWcsSpnP(const char16_t* text, const char16_t* set);
// Keeps its position in one static pointer shared by all callers (not thread-safe).
char16_t* VoWcsTok(char16_t* text, const char16_t* separators);
char16_t* VoWcsLwr(char16_t* text);
char16_t* VoWcsUpr(char16_t* text);
char16_t* VoWcsSet(char16_t* text, char16_t value);
char16_t* VoWcsNSet(char16_t* text, char16_t value, int32_t count);
char16_t* VoWcsRev(char16_t* text);
// size in bytes: 2 when the buffer starts with the byte-order mark 0xFFFE or 0xFEFF, else 0.
int32_t VoWcsBomSize(const void* buffer, int32_t size);
int32_t VoWcsHasBom(const void* buffer, int32_t size);
