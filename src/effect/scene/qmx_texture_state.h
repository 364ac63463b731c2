// A node's texture state: the 52-byte parameter block of a texture essence (13 words), then a
// texture-coordinate offset and one spare word. The words the node drawing code reads alone are
// kept by index only.
#pragma once

#include <cstdint>

#include "effect/core/qmx_base.h"

inline constexpr uint32_t QMX_TEXTURE_STATE_WORDS = 13;
inline constexpr uint32_t QMX_TEXTURE_STATE_BLOCK_SIZE = QMX_TEXTURE_STATE_WORDS * 4;

// Word indices of the block.
inline constexpr int QMX_TS_ADDRESS_U = 0;
inline constexpr int QMX_TS_ADDRESS_V = 1;
inline constexpr int QMX_TS_BLEND_MODE = 2;  // 4 adds the texture, any other value multiplies
inline constexpr int QMX_TS_MIN_FILTER = 3;
inline constexpr int QMX_TS_MAG_FILTER = 5;
inline constexpr int QMX_TS_SOURCE = 8;  // 0 own list, 2..5 external kind, 6 and 7 kind 6
inline constexpr int QMX_TS_EXTERNAL_ID = 9;

class QmxTextureState : public QmxBase {
public:
    QmxTextureState();
    int32_t m_Values[QMX_TEXTURE_STATE_WORDS];
    float m_Floats[2];  // texture-coordinate offset u, v
    int32_t m_Last;
};
