// The fixed layout of the 74 render channels: entry capacity, the surface pair a target gets and
// the camera/screen slot the mode controller binds. One table, indexed by channel.
#pragma once

#include <cstdint>

// Texture-surface kinds of a channel target (high byte: kind, low byte: format).
inline constexpr uint32_t kChannelColourA8R8G8B8 = 0xF5000000u;
inline constexpr uint32_t kChannelColourA16B16G16R16F = 0xF5000014u;
inline constexpr uint32_t kChannelDepthReadable = 0xF7000000u;  // INTZ where supported, else D24S8
inline constexpr uint32_t kChannelDepthD24S8 = 0xF8000000u;

inline constexpr int32_t kChannelNoSlot = -1;

struct RenderChannelLayout {
    int32_t capacity;      // draw entries per frame
    uint32_t colourKind;   // colour surface of a target
    uint32_t depthKind;    // depth surface of a target
    int32_t cameraSlot;    // camera and screen slot, kChannelNoSlot for none
};

// Null outside 0..73.
const RenderChannelLayout* RenderChannel_GetLayout(int32_t channel);
// Channels whose frame-buffer draw clears the target even on frames without entries.
bool RenderChannel_IsForcedClear(int32_t channel);
// A channel's draw clears its depth first, so its depth image lives only through that draw unless
// something reads it later: the shadow maps (2-5) and the scene layers the passes read (11, 14, 15,
// 55, 61); the water's reflection and refraction (0, 1) keep theirs too, for the water controller.
// The other channels' targets of one size and kind share one depth surface.
bool RenderChannel_SharesDepth(int32_t channel);
