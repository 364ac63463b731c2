// The common effect bank (bank 2): small effects of our own, each a few camera-facing sprites of a
// soft round texture that show for a few frames and then end the effect. The entries the sample
// stages reach hold the effect of their kind (sparks where shots hit, dust where stone and wood
// break and where feet fall, a flash at a muzzle, a fireball and smoke where things blow up);
// every other entry the game's code names holds a spark, so nothing that plays finds its entry
// empty.
#include <map>
#include <stdexcept>

#include "datakit/sprite_effect_writer.h"
#include "sample_data/sample_set.h"

namespace sampledata {

namespace {

using testsupport::SpriteEffect;

// Small bright sprites scattered about the hit point, gone within a quarter second.
SpriteEffect Spark() {
    SpriteEffect e;
    e.texture = testsupport::SoftSpriteTexture(0xFFE890);
    e.textureName = "spark.tga";
    e.bursts = {{.life = 4.0f, .sprites = 5, .size = 0.35f, .sizeMin = 0.15f, .radius = 0.4f},
                {.startDelay = 3.0f, .life = 5.0f, .sprites = 3, .size = 0.25f, .sizeMin = 0.1f, .radius = 0.7f}};
    return e;
}

// One pale flash the size of a hand, for three frames.
SpriteEffect Flash() {
    SpriteEffect e;
    e.texture = testsupport::SoftSpriteTexture(0xFFF4C0);
    e.textureName = "flash.tga";
    e.bursts = {{.life = 3.0f, .sprites = 1, .size = 0.9f}};
    return e;
}

// Grey-brown puffs over the ground, a second puff higher and wider after the first.
SpriteEffect Dust() {
    SpriteEffect e;
    e.texture = testsupport::SoftSpriteTexture(0xA89880);
    e.textureName = "dust.tga";
    e.bursts = {{.life = 10.0f, .sprites = 4, .size = 1.0f, .sizeMin = 0.6f, .radius = 0.6f, .upperHalf = true},
                {.startDelay = 8.0f, .life = 12.0f, .sprites = 3, .size = 1.4f, .sizeMin = 0.9f, .radius = 1.0f,
                 .upperHalf = true, .colour = 0x80FFFFFFu}};
    return e;
}

// An orange ball that grows in three steps, then dark smoke above where it was.
SpriteEffect Fireball() {
    SpriteEffect e;
    e.texture = testsupport::SoftSpriteTexture(0xFF9030);
    e.textureName = "fire.tga";
    e.bursts = {{.life = 4.0f, .sprites = 1, .size = 1.5f},
                {.startDelay = 3.0f, .life = 5.0f, .sprites = 3, .size = 2.2f, .sizeMin = 1.6f, .radius = 0.6f},
                {.startDelay = 7.0f, .life = 6.0f, .sprites = 3, .size = 2.8f, .sizeMin = 2.0f, .radius = 1.0f,
                 .colour = 0xC0FFB080u},
                {.startDelay = 11.0f, .life = 16.0f, .sprites = 3, .size = 2.4f, .sizeMin = 1.6f, .radius = 1.2f,
                 .upperHalf = true, .colour = 0x90303030u}};
    return e;
}

// A pale glow that swells in three steps for almost a second: a weapon that charges while it
// shows fires before it ends (the evil Zephyrkin's gun, whose glow plays at four times speed,
// needs it for twelve frames).
SpriteEffect ChargeGlow() {
    SpriteEffect e;
    e.texture = testsupport::SoftSpriteTexture(0xFFF4C0);
    e.textureName = "glow.tga";
    e.bursts = {{.life = 18.0f, .sprites = 1, .size = 0.6f},
                {.startDelay = 16.0f, .life = 18.0f, .sprites = 1, .size = 0.9f},
                {.startDelay = 32.0f, .life = 24.0f, .sprites = 1, .size = 1.2f}};
    return e;
}

enum class EffectKind { kSpark, kFlash, kDust, kFireball, kChargeGlow };

SpriteEffect EffectOf(EffectKind kind) {
    switch (kind) {
    case EffectKind::kFlash: return Flash();
    case EffectKind::kDust: return Dust();
    case EffectKind::kFireball: return Fireball();
    case EffectKind::kChargeGlow: return ChargeGlow();
    case EffectKind::kSpark: break;
    }
    return Spark();
}

// The entries that show more than a spark: those the sample stages reach, the soldiers' foot and
// walk dust, and a charge the game waits for.
const std::map<int32_t, EffectKind> kEffectKinds = {
    {49, EffectKind::kFlash},      // a soldier's attack
    {71, EffectKind::kDust},       // a ground effect
    {155, EffectKind::kFireball},  // an explosion, a soldier blasted
    {157, EffectKind::kFireball},  // the soldiers' blasts
    {158, EffectKind::kFireball},
    {159, EffectKind::kFireball},
    {160, EffectKind::kFireball},
    {161, EffectKind::kFireball},
    {166, EffectKind::kFlash},     // the gatling's muzzle
    {197, EffectKind::kDust},      // stone and wood props broken
    {211, EffectKind::kDust},      // the wood prop's dust
    {233, EffectKind::kFireball},  // a missile's explosion
    {253, EffectKind::kFireball},  // the oil drum's blast, a missile's
    {254, EffectKind::kFireball},  // the truck's blast
    {327, EffectKind::kDust},      // foot dust on each ground kind
    {328, EffectKind::kDust},
    {329, EffectKind::kDust},
    {354, EffectKind::kChargeGlow},  // the evil Zephyrkin's charge
    {369, EffectKind::kDust},      // the thrown stone breaking
    {376, EffectKind::kFlash},     // a muzzle flash
    {397, EffectKind::kFlash},     // a missile trail's flash
    {399, EffectKind::kDust},      // walking dust
};

}  // namespace

std::vector<uint8_t> CommonEffectBankBytes() {
    std::map<EffectKind, std::vector<uint8_t>> sets;
    std::map<int32_t, std::vector<uint8_t>> entries;
    for (int32_t entry = 0; entry < kCommonEffectEntries; ++entry) {
        auto kind = kEffectKinds.find(entry);
        const EffectKind k = kind == kEffectKinds.end() ? EffectKind::kSpark : kind->second;
        auto set = sets.find(k);
        if (set == sets.end()) set = sets.emplace(k, testsupport::SpriteEffectSet(EffectOf(k))).first;
        entries[entry] = set->second;
    }
    std::vector<uint8_t> bytes = testsupport::EffectBankBytes(entries);
    if (bytes.empty()) throw std::runtime_error("the common effect bank could not be written");
    return bytes;
}

}  // namespace sampledata
