/*
 * Manages counted string buffers, each a header and its text in one allocated block. Creation
 * yields a buffer with one reference; Append goes through Reserve, which supplies an unshared
 * buffer with enough room before anything is written. Both may return a different block, so the
 * caller must replace its pointer with a non-null result. The count is a plain integer, so holders
 * on several threads need their own locking.
 */
#include "framework/text/vo_ref_string.h"

#include <cstring>

#include "framework/memory/vo_memory.h"

uint32_t VoRefStringCapacityFor(int32_t length, int32_t minimum) {
    int64_t need = length > minimum ? length : minimum;
    // Capacity must exceed the need so that the terminator fits: a length of 15 gets 16 bytes, a
    // length of 16 gets 32. The 64-bit type lets the doubling pass INT32_MAX without overflow.
    int64_t capacity = 16;
    while (capacity <= need) capacity <<= 1;
    return static_cast<uint32_t>(capacity);  // at most 2^31 for 32-bit lengths
}

VoRefString* VoRefStringCreate(const char* text, int32_t length, int32_t minimumCapacity) {
    if (length < 0) length = 0;
    uint32_t capacity = VoRefStringCapacityFor(length, minimumCapacity);
    auto* buffer = static_cast<VoRefString*>(VoMemAlloc(sizeof(VoRefString) + capacity));
    if (buffer == nullptr) return nullptr;
    buffer->capacity = capacity;
    buffer->length = static_cast<uint32_t>(length);
    buffer->refCount = 1;
    char* out = VoRefStringText(buffer);
    // The empty form passes a null text with length 0, which must not reach memcpy.
    if (length > 0) memcpy(out, text, static_cast<size_t>(length));
    out[length] = 0;
    return buffer;
}

VoRefString* VoRefStringCreateEmpty(int32_t minimumLength) { return VoRefStringCreate(nullptr, 0, minimumLength); }

VoRefString* VoRefStringReserve(VoRefString* buffer, int32_t size) {
    if (buffer == nullptr) return size > 0 ? VoRefStringCreateEmpty(size) : nullptr;
    int32_t length = static_cast<int32_t>(buffer->length);
    if (buffer->refCount > 1) {
        if (length == 0 && size <= 0) {
            --buffer->refCount;
            return nullptr;
        }
        VoRefString* copy = VoRefStringCreate(VoRefStringText(buffer), length, size);
        // The shared original loses this caller's reference only once the copy exists; on failure
        // the caller still holds it.
        if (copy != nullptr) --buffer->refCount;
        return copy;
    }
    if (size <= 0 || buffer->capacity > static_cast<uint32_t>(size)) return buffer;
    VoRefString* larger = VoRefStringCreate(VoRefStringText(buffer), length, size);
    if (larger != nullptr) VoMemFree(buffer);
    return larger;
}

VoRefString* VoRefStringAppend(VoRefString* buffer, const char* text, int32_t count) {
    if (count <= 0) return buffer;
    int32_t length = buffer != nullptr ? static_cast<int32_t>(buffer->length) : 0;
    // Checked before length + count is computed, since signed overflow is undefined. The buffer
    // stays as it was.
    if (count > INT32_MAX - length) return nullptr;
    // A source inside this buffer moves with it when the buffer is reallocated.
    const char* base = buffer != nullptr ? VoRefStringText(buffer) : nullptr;
    // Reserve may free the old block, so a source within it is remembered as an offset and found
    // again in the new one.
    bool inside = base != nullptr && text >= base && text < base + buffer->capacity;
    size_t offset = inside ? static_cast<size_t>(text - base) : 0;
    VoRefString* result = VoRefStringReserve(buffer, length + count);
    if (result == nullptr) return nullptr;
    char* out = VoRefStringText(result);
    memmove(out + length, inside ? out + offset : text, static_cast<size_t>(count));
    out[length + count] = 0;
    result->length = static_cast<uint32_t>(length + count);
    return result;
}

void VoRefStringAddRef(VoRefString* buffer) {
    if (buffer != nullptr) ++buffer->refCount;
}

void VoRefStringRelease(VoRefString* buffer) {
    if (buffer != nullptr && --buffer->refCount == 0) VoMemFree(buffer);
}
