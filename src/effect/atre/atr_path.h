// Path strings of the attribute tools, in Windows syntax: "\" separates, a leading "\\" or a ":"
// makes a path absolute, drive parts compare without ASCII case, and Shift-JIS double-byte
// characters are stepped over (their second byte may be a "\"). These are pure string functions;
// only QmxFile maps separators to the host's.
#pragma once

#include <cstdint>

#include "effect/core/qm_string.h"

// 1 for a Shift-JIS lead byte (0x81-0x9F, 0xE0-0xFC).
int32_t AtrIsShiftJisLead(uint8_t byte);

// The path as a directory: "/" becomes "\" and a trailing "\" is added when missing (an empty
// path stays empty).
QmString AtrSetDirectory(const char* path);
// The path against a base directory (with its trailing "\"): leading "..\", ".\" and a single
// "\" are resolved, nothing in the middle.
QmString AtrResolvePath(const char* path, const char* base);
QmString AtrMakeAbsolute(const char* path, const char* base);
// Up to and including the last "\" ("" when there is none).
QmString AtrPathDirectory(const char* path);
// The directory above the path's, with a trailing "\"; a bare drive or root stays itself.
QmString AtrPathParent(const char* path);
// After the last "\".
QmString AtrPathFileName(const char* path);
// The path relative to the base directory; the path exactly as given when the drives differ.
QmString AtrMakeRelative(const char* path, const char* base);

// A path starting with "%NAME%" has that environment variable's value (a directory) in front of
// the rest; without the closing "%" the result is empty, an unset variable leaves the path as it
// is. Variable names are case-sensitive on Linux. Tool side only: paths from game data never come
// here.
QmString& AtrExpandPath(QmString& out, const char* path);
// "%NAME%\" and the path relative to the variable's directory; unchanged when it is unset.
QmString& AtrEncodePath(QmString& out, const char* path, const char* variable);
