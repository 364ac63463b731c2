// Writer of small effect data sets made of camera-facing sprites, and of the common effect bank
// that holds such sets at their entry indices.
//
// A set is one tree: a root (core type 4) whose children are bursts of sprites, each a primitive
// node (core type 2) made once after its start delay and erased when its life is over. A
// finishing set's root ends the effect at the first frame it holds no burst: the first burst
// starts at once and each later one before the one before it has ended.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace testsupport {

struct SpriteBurst {
    float startDelay = 0.0f;  // frames after the effect starts
    float life = -1.0f;       // frames the sprites show; < 0: for ever
    int32_t sprites = 1;
    float size = 1.0f;     // a sprite's side in world units
    float sizeMin = -1.0f;  // >= 0: sides drawn between sizeMin and size
    float radius = 0.0f;    // sprites scattered this far from the node
    bool upperHalf = false;  // scattered over the upper half of the sphere only
    uint32_t colour = 0xFFFFFFFFu;  // material colour (ARGB)
};

struct SpriteEffect {
    std::vector<SpriteBurst> bursts;
    // The effect ends once every burst has ended; otherwise its root plays on.
    bool finishes = true;
    // An image file (a name ending in .tga, .dds, ...) every sprite samples; none: the sprites sample
    // whatever texture the program sets on the effect.
    std::vector<uint8_t> texture;
    const char* textureName = "sprite.tga";
};

std::vector<uint8_t> SpriteEffectSet(const SpriteEffect& effect);

// A soft round sprite texture of one colour (rgb): `side` pixels square, 32-bit TGA whose alpha
// falls from opaque at the centre to clear at the edge.
std::vector<uint8_t> SoftSpriteTexture(uint32_t rgb, uint32_t side = 8);

// A bank of one list holding each set (a "FILS" file list) at its entry index; the indices without
// a set hold `filler` (an empty vector: an empty entry).
//
// The bank lists a set's file list chunk; its name list and end chunk follow it in the image
// unlisted, and the loader raises the list's size so that its copy takes them. The bank builder
// copies listed chunks only, so each set is written whole under a size word that is put back
// afterwards. Empty when a set's bytes cannot be found again after the build.
std::vector<uint8_t> EffectBankBytes(const std::map<int32_t, std::vector<uint8_t>>& sets,
                                     const std::vector<uint8_t>& filler = {});

}  // namespace testsupport
