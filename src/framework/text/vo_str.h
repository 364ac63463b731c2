// Functions over NUL-terminated 8-bit strings. Most forward to the run-time library; counts
// below 0 act as 0.
#pragma once

#include <cstdint>

// Compares as unsigned bytes: -1, 0 or 1.
int32_t VoStrCmp(const char* a, const char* b);
char* VoStrCpy(char* destination, const char* source);
char* VoStrCat(char* destination, const char* source);
int32_t VoStrLen(const char* text);
// Length + 1.
int32_t VoStrSize(const char* text);
char* VoStrRev(char* text);
char* VoStrSet(char* text, int32_t value);
// At most count bytes, stopping at the terminator.
char* VoStrNSet(char* text, int32_t value, int32_t count);
// The first byte not in the set, or null when there is none.
char* VoStrSpnP(const char* text, const char* set);
// vsnprintf into the buffer; 0 without writing for a null buffer or format or a size of 0.
int32_t VoSnprintf(char* buffer, int32_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

int32_t VoStrCSpn(const char* text, const char* set);
char* VoStrChr(const char* text, int32_t c);
int32_t VoStrNCmp(const char* a, const char* b, int32_t count);
char* VoStrPBrk(const char* text, const char* set);
char* VoStrRChr(const char* text, int32_t c);
int32_t VoStrSpn(const char* text, const char* set);
char* VoStrStr(const char* text, const char* pattern);
char* VoStrTok(char* text, const char* separators);
char* VoStrNCat(char* destination, const char* source, int32_t count);
char* VoStrNCpy(char* destination, const char* source, int32_t count);
