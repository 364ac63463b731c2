// What the sample set's 2D slots show: texts of the set's own font and the sprites whose images
// the game swaps to show numbers (the credit count, the score, the continue count). Slots not
// listed show a small coloured mark.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sampledata {

// A line of text centred on (x, y) of the 1920 x 1080 layout, `scale` layout pixels per font pixel.
struct ScreenText {
    std::string text;
    float x, y, scale;
};

// A sprite drawn centred on (x, y); the game gives it other images at run time.
struct ScreenSprite {
    uint32_t spriteId;
    float x, y, scale;
};

struct SlotContent {
    std::vector<ScreenText> texts;
    std::vector<ScreenSprite> sprites;
    // The texts and sprites show from frame `fromFrame` on; a slot that the game creates again
    // every frame stays at frame 0.
    std::vector<ScreenText> firstFrameTexts;
};

// Every slot with content of its own.
const std::map<int32_t, SlotContent>& SlotContents();

// A sprite with a texture of its own showing one character: the game's digit and letter images
// and the layout sprites that take them (each must own its texture, as an image swap replaces
// the whole texture).
struct GlyphSprite {
    uint32_t spriteId;
    char character;                 // kSolidGlyph: the whole texture in `colour`
    uint32_t colour = 0xFFFFFFFFu;  // A8R8G8B8
};
inline constexpr char kSolidGlyph = '#';
const std::vector<GlyphSprite>& GlyphSprites();

// The texture size of a glyph sprite and the font scale its character is drawn with.
inline constexpr uint32_t kGlyphTextureWidth = 16;
inline constexpr uint32_t kGlyphTextureHeight = 16;
inline constexpr int32_t kGlyphTextureScale = 2;

}  // namespace sampledata
