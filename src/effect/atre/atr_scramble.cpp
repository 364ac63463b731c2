#include "effect/atre/atr_scramble.h"

#include <array>

namespace {

// The three permutations are generated here, at compile time, and are part of the file formats:
// each is a Fisher-Yates shuffle of 0..255 driven by the linear congruential step
// x = x * 214013 + 2531011 (bits 16..30 used), seeded with 0x41545242 plus the table number.
// Changing the seeds or the step makes every scrambled file written before unreadable.
struct ScrambleTables {
    std::array<uint8_t, QMX_SCRAMBLE_TABLE_SIZE> forward{};
    std::array<uint8_t, QMX_SCRAMBLE_TABLE_SIZE> inverse{};
};

constexpr ScrambleTables MakeScrambleTables() {
    ScrambleTables tables;
    for (uint32_t t = 0; t < 3; ++t) {
        uint8_t* table = tables.forward.data() + t * 256;
        for (uint32_t i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
        uint32_t x = 0x41545242u + t;
        for (uint32_t i = 255; i > 0; --i) {
            x = x * 214013u + 2531011u;
            const uint32_t j = ((x >> 16) & 0x7FFF) % (i + 1);
            const uint8_t swap = table[i];
            table[i] = table[j];
            table[j] = swap;
        }
        for (uint32_t i = 0; i < 256; ++i) tables.inverse[t * 256 + table[i]] = static_cast<uint8_t>(i);
    }
    return tables;
}

constexpr ScrambleTables kScrambleTables = MakeScrambleTables();

}  // namespace

void QmxScrambleBytes(uint32_t key, uint8_t* bytes, uint32_t length, const uint8_t* table) {
    if (bytes == nullptr) return;
    if (table == nullptr) table = kScrambleTables.forward.data();
    for (uint32_t i = 1; i < length; ++i) bytes[i] = static_cast<uint8_t>(bytes[i] + bytes[i - 1] + i + key);
    for (uint32_t i = 0; i < length; ++i) bytes[i] = table[(i % 3) * 256 + bytes[i]];
}

void QmxUnscrambleBytes(uint32_t key, uint8_t* bytes, uint32_t length, const uint8_t* inverseTable) {
    if (bytes == nullptr) return;
    if (inverseTable == nullptr) inverseTable = kScrambleTables.inverse.data();
    for (uint32_t i = 0; i < length; ++i) bytes[i] = inverseTable[(i % 3) * 256 + bytes[i]];
    for (uint32_t i = length; i-- > 1;) bytes[i] = static_cast<uint8_t>(bytes[i] - bytes[i - 1] - i - key);
}

namespace qmx {

const uint8_t* ScrambleTable() {
    return kScrambleTables.forward.data();
}

const uint8_t* UnscrambleTable() {
    return kScrambleTables.inverse.data();
}

}  // namespace qmx
