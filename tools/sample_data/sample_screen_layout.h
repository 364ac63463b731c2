// What the sample set's 2D slots show: texts of the set's own font and the sprites whose images
// the game swaps to show numbers (the credit count, the score, the continue count). Slots not
// listed show a small coloured mark.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sampledata {

// The texture size of a glyph sprite and the font scale its character is drawn with; a word
// sprite's texture is wider.
inline constexpr uint32_t kGlyphTextureWidth = 16;
inline constexpr uint32_t kGlyphTextureHeight = 16;
inline constexpr int32_t kGlyphTextureScale = 2;
inline constexpr uint32_t kWordTextureWidth = 96;

// The frames a text or sprite shows, [from, to); a negative `from` takes the slot's own span.
struct FrameSpan {
    float from = -1.0f, to = -1.0f;
};

// A line of text centred on (x, y) of the 1920 x 1080 layout, `scale` layout pixels per font pixel.
struct ScreenText {
    std::string text;
    float x, y, scale;
    FrameSpan frames = {};
};

// A sprite drawn centred on (x, y), its texture `width` pixels wide; the game gives it other
// images at run time.
struct ScreenSprite {
    uint32_t spriteId;
    float x, y, scale;
    float width = float(kGlyphTextureWidth);
    FrameSpan frames = {};
    // Drawn `stretch` times as wide as high (a bar of a solid glyph).
    float stretch = 1.0f;
    // When they differ: drawn from its left edge, none wide at frame `emptyAt` and `stretch` wide
    // at frame `fullAt`, in between in proportion (a bar whose length is the slot's frame).
    float emptyAt = 0.0f, fullAt = 0.0f;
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

// Text sizes (layout pixels per font pixel) and a line of text added to a slot.
inline constexpr float kTextSmall = 3.0f;
inline constexpr float kTextMedium = 4.0f;
inline constexpr float kTextLarge = 6.0f;
void AddText(std::map<int32_t, SlotContent>& slots, int32_t slot, const std::string& text, float x, float y,
             float scale);

// A sprite with a texture of its own showing one character: the game's digit and letter images
// and the layout sprites that take them (each must own its texture, as an image swap replaces
// the whole texture).
struct GlyphSprite {
    uint32_t spriteId;
    char character;                 // kSolidGlyph: the whole texture in `colour`; kRingGlyph a ring
    uint32_t colour = 0xFFFFFFFFu;  // A8R8G8B8
    // A word instead of the character, on a texture kWordTextureWidth wide.
    const char* word = nullptr;
};
inline constexpr char kSolidGlyph = '#';
inline constexpr char kRingGlyph = '@';
const std::vector<GlyphSprite>& GlyphSprites();

// The digits of a score (the HUD's, the stage result's, the final result's).
inline constexpr int32_t kScoreDigits = 7;

// The sample set's own art that no game image replaces: cells, rings and bars of one colour.
enum class Art : uint32_t {
    kDarkCell,
    kLitCell,
    kWhiteRing,
    kYellowRing,
    kRedRing,
    kRedCell,
    kWhiteCell,
    kBlueCell,
    kCount,
};
// The art's sprite in the sprite set of `slot`'s scene, apart from the game's sprite ids.
inline constexpr uint32_t kArtFirstLocal = 0xE000;
uint32_t ArtSprite(int32_t slot, Art art);

// The stage's HUD (score, life gauge and weapon, energy stock, counters, reticles) and the panels
// shown over a stage (small panels, event intros, attack marks), with their own glyph sprites.
void AddStageHud(std::map<int32_t, SlotContent>& slots);
void AddStagePanels(std::map<int32_t, SlotContent>& slots);
void AddStageGlyphs(std::vector<GlyphSprite>& glyphs);
// The stage-select screen: the buttons' and labels' texts, the heading and the countdown.
void AddStageSelect(std::map<int32_t, SlotContent>& slots);

}  // namespace sampledata
