// The byte scramble of attribute chunks and compiled structure images. A running sum with a key
// followed by a substitution through three byte tables chosen by position modulo 3. Every writer
// and reader uses the one built-in pair below, so data scrambled with other tables cannot be read.
#pragma once

#include <cstdint>

inline constexpr uint32_t QMX_SCRAMBLE_TABLE_SIZE = 768;

// bytes[i] = bytes[i] + bytes[i-1] + i + key (mod 256) for i = 1.., then each byte through
// table[(i mod 3) * 256 + byte]. A null table means the built-in one.
void QmxScrambleBytes(uint32_t key, uint8_t* bytes, uint32_t length, const uint8_t* table);
// The inverse: bytes through the inverse table (null: the built-in inverse), then the running sum
// undone from the end.
void QmxUnscrambleBytes(uint32_t key, uint8_t* bytes, uint32_t length, const uint8_t* inverseTable);

namespace qmx {
// The built-in substitution tables and their inverses, 768 bytes each.
const uint8_t* ScrambleTable();
const uint8_t* UnscrambleTable();
}  // namespace qmx
