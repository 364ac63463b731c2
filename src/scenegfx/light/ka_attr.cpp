/*
 * Fills an attribute block with its defaults and edits its flag words and packed texture mode
 * byte.
 */
#include "scenegfx/light/ka_attr.h"

#include <cstring>

KaAttr::KaAttr() {
    // Clears hooks, projectors and padding too, so only non-zero defaults follow.
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    lineWidth = 0.5f;
    currentColour = 0xFFFFFFFFu;
    fogEnd = -65536.0f;
    fogStart = -1.0f;
    fogColour = 0xFFFFFFFFu;
    unusedFloats[0] = 0.5f;
    unusedFloats[1] = 1.0f;
    layer = 127;
    depthWriteOff[2] = 1;
    depthTestOn[0] = depthTestOn[1] = depthTestOn[2] = 1;
    blendMode = 3;
    textureMode = 7;
    stencilFunction = 7;
    stencilMask = 0xFFFFFFFFu;
}

void KaAttr::ModifyFlags(uint32_t keep0, uint32_t keep1, uint32_t set0, uint32_t set1) {
    flags0 = (flags0 & keep0) | set0;
    flags1 = (flags1 & keep1) | set1;
}

void KaAttr::SetTexAddress(uint8_t address) {
    // Only bits 3-5 change: address 2 on the default mode 7 gives 0x17, which clamps U and keeps
    // the filter.
    textureMode = static_cast<uint8_t>((textureMode & ~0x38u) | ((address & 7u) << 3));
}

void KaAttr::SetTexFilter(uint8_t filter) {
    textureMode = static_cast<uint8_t>((textureMode & ~7u) | (filter & 7u));
}
