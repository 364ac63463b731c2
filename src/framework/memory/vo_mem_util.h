// Memory utilities: overlap-safe moves, typed fills and byte-order swaps.
#pragma once

#include <cstddef>
#include <cstdint>

// Overlap-safe copies: nothing when the pointers are equal, backwards when the destination lies
// at or above the source. The 16- and 32-bit forms copy whole units of the byte count (a
// remainder is ignored). Return the destination.
void* VoMemMove8(void* destination, const void* source, uint32_t byteCount);
void* VoMemMove16(void* destination, const void* source, uint32_t byteCount);
void* VoMemMove32(void* destination, const void* source, uint32_t byteCount);

void VoMemFill8(void* destination, uint8_t value, uint32_t byteCount);
void VoMemFill16(void* destination, uint16_t value, uint32_t elementCount);
// Returns the value.
uint32_t VoMemFill32(void* destination, uint32_t value, uint32_t elementCount);

uint16_t VoByteSwap16(uint16_t value);
uint32_t VoByteSwap32(uint32_t value);
