// The fixed data of the missile articles: what each class is built from, the two per-difficulty
// flight tables, the players the pattern volleys aim at and the authored points of the patterns.
#pragma once

#include <cstdint>

#include "scenegfx/math/ka_math_types.h"

namespace missiles {

// How a class explodes: the standard effect and sound, the effect chosen by the explode type
// (sound only with an effect), or silently.
enum class BlastForm : int32_t { kStandard, kOrnamental, kSilent };

struct MissileTrail {
    int32_t emitter = -1;  // common effect of the emitter, -1 none
    float emitterZ = 0.0f;
    int32_t effect = -1;  // common effect turned 90 degrees about X, -1 none
    float effectZ = 0.0f;
    float effectScale = 1.0f;
};

struct MissileClassSpec {
    int32_t type;
    int32_t modelBank;
    int32_t model;
    float entityScale;
    int32_t shape;   // shape-library primitive, -1 none
    bool bodyProxy;  // the body sits on a child at (0, 0, kMissileProxyZ)
    int32_t attackAtPathEnd;
    int32_t damageEnabled;
    MissileTrail trail;
    float nodeZ;  // local z of the article's node
    BlastForm blastForm;
    int32_t blastEffect;  // common effect of the standard form
    int32_t blastLayer;
    float blastStartScale;
    bool blastScaled;
    bool driftOnPath;   // the blast drifts with the path carrier, else with the missile's model
    bool stageTexture;  // the stage decal (2, 2)
    bool textureSwap;   // the scene texture variant of group 8
    // With the target unset the damage goes to the missile's own screen position.
    bool ownScreenPositionWhenUnset;
    bool playsLaunchCue;
};

inline constexpr float kMissileProxyZ = 0.5f;

// The row of an article type 0 to 11 or 19; null for any other type.
const MissileClassSpec* MissileClassSpecFor(int32_t type);

struct MissileFlightRow {
    float legTime1, legTime2a, legTime2b;
    float tangentX, tangentY, tangentZ;
    float waypointBase;
};

inline constexpr int32_t kMissileLevelCount = 5;

inline constexpr MissileFlightRow kMissileRandomFlightTable[kMissileLevelCount] = {
    {75.0f, 50.0f, 20.0f, 4.0f, 5.0f, 10.0f, 4.0f}, {75.0f, 50.0f, 20.0f, 4.0f, 5.0f, 10.0f, 4.5f},
    {75.0f, 45.0f, 15.0f, 5.0f, 6.0f, 10.0f, 5.0f}, {75.0f, 45.0f, 15.0f, 5.0f, 6.0f, 10.0f, 5.5f},
    {75.0f, 40.0f, 15.0f, 6.0f, 7.0f, 10.0f, 5.5f},
};

// The last column is not read.
inline constexpr MissileFlightRow kMissilePatternFlightTable[kMissileLevelCount] = {
    {50.0f, 35.0f, 30.0f, 3.0f, 4.0f, 10.0f, 3.0f}, {50.0f, 35.0f, 30.0f, 4.0f, 4.0f, 10.0f, 3.5f},
    {50.0f, 30.0f, 25.0f, 4.0f, 5.0f, 10.0f, 4.0f}, {50.0f, 30.0f, 25.0f, 4.0f, 5.0f, 10.0f, 4.5f},
    {50.0f, 30.0f, 25.0f, 5.0f, 6.0f, 10.0f, 4.5f},
};

// The row of a difficulty start level, levels outside 1 to 5 taking the nearest row.
const MissileFlightRow& MissileFlightRowFor(const MissileFlightRow (&table)[kMissileLevelCount],
                                            int32_t level);

inline constexpr int32_t kMissilePatternCount = 18;
inline constexpr int32_t kMissilePatternSlots = 6;

// The pattern launch's aim of each slot: the first player, the second, either (chosen at
// launch), or the target left as it was.
enum class PatternAim : int8_t { kFirst, kSecond, kEither, kKeep };

inline constexpr PatternAim kMissilePatternAims[kMissilePatternCount][kMissilePatternSlots] = {
#define L PatternAim::kFirst
#define R PatternAim::kSecond
#define X PatternAim::kEither
#define K PatternAim::kKeep
    {L, L, L, R, R, R}, {R, R, R, L, L, L}, {R, R, R, L, L, L}, {L, L, L, R, R, R},  // 1-4
    {R, R, R, L, L, L}, {L, L, L, R, R, R}, {L, L, L, R, R, R}, {R, R, R, L, L, L},  // 5-8
    {L, L, L, L, L, L}, {L, L, L, L, L, L},                                          // 9, 10
    {X, X, X, X, X, X}, {X, X, X, X, X, X},                                          // 11, 12
    {R, R, R, R, R, R}, {R, R, R, R, R, R},                                          // 13, 14
    {L, R, L, R, X, K}, {R, L, L, R, X, K}, {L, R, X, X, X, K}, {X, X, L, R, X, K},  // 15-18
#undef L
#undef R
#undef X
#undef K
};

// The authored waypoint and impact point of a pattern (1 to 18) and slot (0 to 5); false, with
// the outputs untouched, outside the tables.
bool MissilePatternPoints(int32_t pattern, int32_t slot, KaVector* waypoint, KaVector* impact);

}  // namespace missiles
