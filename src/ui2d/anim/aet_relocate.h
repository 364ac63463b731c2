// Checking and relocation of a loaded "aet.bin" image (layout in aet_format.h).
#pragma once

#include <cstdint>

// Checks every offset, count and record of the image against its size, and that compositions
// form a tree, parent links form chains and no offset field is reached twice (a record shared
// by two scenes or two layers); then adds the image's arena offset to every nonzero offset field.
// False with a message naming `label` when the image is malformed; it is then left untouched.
// The image must lie in the arena and be at least 4-byte aligned.
bool AetImage_Relocate(uint8_t* image, uint64_t size, const char* label);
