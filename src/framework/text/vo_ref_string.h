// Reference-counted 8-bit string buffers, the storage of MlString.
//
// Block layout (allocated with VoMemAlloc, capacity + 12 bytes):
//   +0  capacity   uint32  a power of two from 16, greater than the length
//   +4  length     uint32
//   +8  refCount   uint32
//   +12 text       capacity bytes, always NUL-terminated
#pragma once

#include <cstdint>

struct VoRefString {
    uint32_t capacity;  // +0
    uint32_t length;    // +4
    uint32_t refCount;  // +8
};
static_assert(sizeof(VoRefString) == 12);

inline char* VoRefStringText(VoRefString* buffer) { return reinterpret_cast<char*>(buffer + 1); }
inline const char* VoRefStringText(const VoRefString* buffer) { return reinterpret_cast<const char*>(buffer + 1); }

// The capacity for a length and a requested minimum: the first power of two from 16 greater than
// both.
uint32_t VoRefStringCapacityFor(int32_t length, int32_t minimum);

// A new buffer with one reference holding length bytes of text; null when allocation fails.
VoRefString* VoRefStringCreate(const char* text, int32_t length, int32_t minimumCapacity);
VoRefString* VoRefStringCreateEmpty(int32_t minimumLength);

// Makes the buffer unshared and able to hold size characters. A shared buffer is copied (an
// empty one becomes null) and loses one reference; an unshared one is kept when size <= 0 or its
// capacity already exceeds size, else it moves into a larger buffer; null with size > 0 gets an
// empty buffer. When allocation fails it returns null and leaves the buffer untouched.
VoRefString* VoRefStringReserve(VoRefString* buffer, int32_t size);

// Appends count bytes (the text may lie inside the buffer itself) and returns the buffer, which
// may be a new one; null with the buffer untouched when allocation fails.
VoRefString* VoRefStringAppend(VoRefString* buffer, const char* text, int32_t count);

void VoRefStringAddRef(VoRefString* buffer);
// Drops one reference and frees the buffer at 0; null is ignored.
void VoRefStringRelease(VoRefString* buffer);
