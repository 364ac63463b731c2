// Readers of the graphics library's model/motion/camera containers ("XZIF") for the effect
// runtime: each finds the payload of the chunk or chunks of given tags, after the container's one
// relocation. The in-place form relocates the container itself (once: the image keeps a mark, and
// later in-place reads walk the already relocated data); the copy form copies the data part into a
// caller buffer and relocates the copy. Every image is validated against its size first.
#pragma once

#include <cstddef>
#include <cstdint>

// Which chunks a reader returns (first output, second output).
enum class QmxXzKind : int32_t {
    CameraMotion,    // "XZCA", "XZMC"
    Camera,          // "XZCA"
    LightMotion,     // "XZLI", "XZML"
    Light,           // "XZLI"
    MaterialMotion,  // "XZMA"
    Xzme,            // "XZME"
    MorphMotion,     // "XZMM"
    Xzmt,            // "XZMT"
    Motion,          // "XZMC" or "XZMO"
    Xzxw,            // "XZXW"
    Xznt,            // "XZNT"
    ObjectTextures,  // "XZOB", "XZTL"
};

// Fix-up table offset minus data offset; 0 when the tag is not "XZIF".
int32_t QmxXzDataSize(const void* container);
// Size-checked form: also 0 when the header does not fit in the image or the table does not
// follow the data part inside it.
uint32_t QmxXzDataSizeChecked(const void* container, size_t size);

// Applies a fix-up table (entry count at 8, entries from 16) to a data part of dataSize bytes:
// every listed field (low two bits of the entry ignored) holding an offset from the data part's
// start becomes an arena reference. Nothing is changed and 0 is returned when an entry or a
// field's value lies outside the data part.
int32_t QmxXzRelocate(void* data, const void* table, uint32_t dataSize);

// True once an in-place reader has relocated this image.
bool QmxXzIsRelocated(const void* container, size_t size);

// Outputs (either may be null) are cleared first. Returns 1 when the chunk list was walked (the
// chunks may still be absent), 0 when the container is not "XZIF" (left untouched) or is refused
// (a message says why).
int32_t QmxXzFind(QmxXzKind kind, void** first, void** second, void* container, size_t size);
// The copy form: buffer must hold QmxXzDataSize bytes and lie in the memory arena. The container
// itself is not changed; results point into the buffer.
int32_t QmxXzFindCopy(QmxXzKind kind, void** first, void** second, const void* container, size_t size,
                      void* buffer, size_t capacity);

// Clears the three device words (offsets 28, 32, 36) of every entry of the object's vertex-array
// table whose flag bit 0 is set; returns the entry count. The object must be relocated in an image
// the caller validated.
int32_t QmxXzClearObjectTextures(void* object);
