// The byte order the runtime's tools write their images in: 0 little-endian (this program's only
// order), 1 big-endian. Writers swap their member values when the answer is 1.
#pragma once

#include <cstdint>

int32_t QmxGetByteOrder();

namespace qmx {
// Test hook: forces the answer (0 or 1); a negative value restores the built-in 0.
void SetByteOrderOverride(int32_t order);
}  // namespace qmx
