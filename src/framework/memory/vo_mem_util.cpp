/*
 * Moves, fills and byte swaps on raw memory. The moves share MoveUnits and differ only in unit
 * size; the fills share StoreWords, whose memcpy lets it write to unaligned addresses.
 */
#include "framework/memory/vo_mem_util.h"

#include <cstring>

namespace {

// Copies `count` units of `unit` bytes one unit at a time, in the direction that is safe for
// overlapping ranges.
void* MoveUnits(void* destination, const void* source, uint32_t count, size_t unit) {
    if (destination == source) return destination;
    auto* d = static_cast<uint8_t*>(destination);
    const auto* s = static_cast<const uint8_t*>(source);
    // Holds one unit, so unit can be at most 4. Reading a unit whole before writing it keeps the
    // result right when the ranges are less than a unit apart.
    uint8_t buffer[4];
    if (d >= s) {
        // With the destination 2 bytes above the source, a forward byte copy of ABCD would
        // overwrite C before reading it.
        for (uint32_t i = count; i-- > 0;) {
            std::memcpy(buffer, s + i * unit, unit);
            std::memcpy(d + i * unit, buffer, unit);
        }
    } else {
        for (uint32_t i = 0; i < count; ++i) {
            std::memcpy(buffer, s + i * unit, unit);
            std::memcpy(d + i * unit, buffer, unit);
        }
    }
    return destination;
}

void StoreWords(uint8_t* d, uint32_t word, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) std::memcpy(d + i * 4, &word, 4);
}

}  // namespace

void* VoMemMove8(void* destination, const void* source, uint32_t byteCount) {
    return MoveUnits(destination, source, byteCount, 1);
}

void* VoMemMove16(void* destination, const void* source, uint32_t byteCount) {
    return MoveUnits(destination, source, byteCount / 2, 2);
}

void* VoMemMove32(void* destination, const void* source, uint32_t byteCount) {
    return MoveUnits(destination, source, byteCount / 4, 4);
}

void VoMemFill8(void* destination, uint8_t value, uint32_t byteCount) {
    auto* d = static_cast<uint8_t*>(destination);
    // The product repeats the byte: 0xAB gives 0xABABABAB. For 7 bytes, one word covers 0 to 3 and
    // the loop writes 4 to 6.
    StoreWords(d, value * 0x01010101u, byteCount / 4);
    for (uint32_t i = byteCount & ~3u; i < byteCount; ++i) d[i] = value;
}

void VoMemFill16(void* destination, uint16_t value, uint32_t elementCount) {
    auto* d = static_cast<uint8_t*>(destination);
    StoreWords(d, value * 0x00010001u, elementCount / 2);
    // Five elements make two words, and the last element goes to byte offset 8.
    if (elementCount & 1) std::memcpy(d + (elementCount - 1) * 2, &value, 2);
}

uint32_t VoMemFill32(void* destination, uint32_t value, uint32_t elementCount) {
    StoreWords(static_cast<uint8_t*>(destination), value, elementCount);
    return value;
}

uint16_t VoByteSwap16(uint16_t value) {
    return static_cast<uint16_t>(value << 8 | value >> 8);
}

uint32_t VoByteSwap32(uint32_t value) {
    return __builtin_bswap32(value);
}
