#include "render/channels/render_channel_layout.h"

#include "render/render_channel_services.h"

namespace {

constexpr int32_t kLayoutLarge = 2048;
constexpr int32_t kLayoutSmall = 16;
constexpr int32_t kLayoutDebug = 1024;

constexpr RenderChannelLayout Plain(int32_t capacity, int32_t slot) {
    return {capacity, kChannelColourA8R8G8B8, kChannelDepthReadable, slot};
}
constexpr RenderChannelLayout Shadow(int32_t slot) {
    return {kLayoutLarge, kChannelColourA8R8G8B8, kChannelDepthD24S8, slot};
}
constexpr RenderChannelLayout Float16(int32_t capacity, int32_t slot) {
    return {capacity, kChannelColourA16B16G16R16F, kChannelDepthReadable, slot};
}

constexpr RenderChannelLayout kChannelLayouts[kRenderChannelCount] = {
    Plain(kLayoutLarge, 0),   // 0 water reflection
    Plain(kLayoutLarge, 1),   // 1 water refraction
    Shadow(2),                // 2-5 shadow maps
    Shadow(3),
    Shadow(4),
    Shadow(5),
    Plain(kLayoutLarge, 6),    // 6
    Plain(kLayoutLarge, 62),   // 7 overlay onto the anti-aliasing input
    Plain(kLayoutLarge, 62),   // 8
    Plain(kLayoutLarge, 65),   // 9 second sprite layer set
    Plain(kLayoutLarge, 8),    // 10 stage background
    Float16(kLayoutLarge, 9),  // 11 main scene
    Plain(kLayoutLarge, 10),   // 12
    Plain(kLayoutLarge, 11),   // 13 soft particles
    Plain(kLayoutLarge, 9),    // 14 scar-emission entity pass
    Float16(kLayoutLarge, 9),  // 15 material-glare entity pass
    Plain(kLayoutLarge, 9),    // 16 weapon pass
    Plain(kLayoutSmall, 12),   // 17-18 scar emission
    Plain(kLayoutSmall, 13),
    Plain(kLayoutSmall, 14),  // 19-23 material glare
    Plain(kLayoutSmall, 15),
    Plain(kLayoutSmall, 16),
    Plain(kLayoutSmall, 17),
    Plain(kLayoutSmall, 18),
    Plain(kLayoutSmall, 19),  // 24 weapon compose
    Plain(kLayoutSmall, 20),  // 25 water wave
    Plain(kLayoutSmall, 21),  // 26-29 depth of field
    Plain(kLayoutSmall, 22),
    Plain(kLayoutSmall, 23),
    Plain(kLayoutSmall, 24),
    Plain(kLayoutSmall, 25),  // 30 soft particles
    Plain(kLayoutSmall, 26),  // 31-33 glare work images
    Plain(kLayoutSmall, 27),
    Plain(kLayoutSmall, 28),
    Plain(kLayoutSmall, 29),  // 34 glare composition
    Plain(kLayoutSmall, 30),  // 35-36 post-effect work images
    Plain(kLayoutSmall, 31),
    Plain(kLayoutSmall, 32),  // 37 post-effect output
    Plain(kLayoutLarge, 33),  // 38 post-effect output under glare
    Plain(kLayoutSmall, 34),  // 39-42 volume light
    Plain(kLayoutSmall, 35),
    Plain(kLayoutSmall, 36),
    Plain(kLayoutSmall, 37),
    Float16(kLayoutSmall, 38),  // 43-54 HDR chain
    Float16(kLayoutSmall, 39),
    Float16(kLayoutSmall, 40),
    Float16(kLayoutSmall, 41),
    Float16(kLayoutSmall, 42),
    Float16(kLayoutSmall, 43),
    Float16(kLayoutSmall, 44),
    Float16(kLayoutSmall, 45),
    Float16(kLayoutSmall, 46),
    Float16(kLayoutSmall, 47),
    Float16(kLayoutSmall, 48),
    Float16(kLayoutSmall, 49),
    Plain(kLayoutLarge, 9),   // 55 highlight borders
    Plain(kLayoutSmall, 51),  // 56 border
    Plain(kLayoutSmall, 52),  // 57 colour filter
    Plain(kLayoutSmall, 53),  // 58 depth
    Plain(kLayoutSmall, 54),  // 59 sepia
    Plain(kLayoutSmall, 55),  // 60 radial blur
    Plain(kLayoutLarge, 56),  // 61 refracting objects
    Plain(kLayoutSmall, 57),  // 62 refraction
    Plain(kLayoutSmall, 58),  // 63-65 anti-aliasing
    Plain(kLayoutSmall, 59),
    Plain(kLayoutSmall, 60),
    Plain(kLayoutLarge, 61),  // 66
    Plain(kLayoutLarge, 62),  // 67 effect-tool scene, game manager
    Plain(kLayoutLarge, 62),  // 68 2D interface
    Plain(kLayoutLarge, 64),  // 69 first sprite layer set
    Plain(kLayoutLarge, 62),  // 70 fonts and common sprites
    Plain(kLayoutLarge, 62),  // 71
    Plain(kLayoutDebug, kChannelNoSlot),  // 72 offset screen
    Plain(kLayoutDebug, kChannelNoSlot),  // 73 debug texture views
};

}  // namespace

const RenderChannelLayout* RenderChannel_GetLayout(int32_t channel) {
    if (channel < 0 || channel >= kRenderChannelCount) return nullptr;
    return &kChannelLayouts[channel];
}

bool RenderChannel_IsForcedClear(int32_t channel) {
    return (channel >= 2 && channel <= 5) || channel == 13 || channel == 55;
}

bool RenderChannel_SharesDepth(int32_t channel) {
    switch (channel) {
        case 0:  // water reflection and refraction
        case 1:
        case 2:  // shadow maps
        case 3:
        case 4:
        case 5:
        case 11:  // scene layers whose depth passes read
        case 14:
        case 15:
        case 55:
        case 61: return false;
        default:
            return channel >= 0 && channel < kRenderChannelCount;
    }
}
