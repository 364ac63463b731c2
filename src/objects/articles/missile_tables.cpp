/*
 * Holds the compile-time rows a missile is built from and the end points of the pattern volleys,
 * and answers lookups into them. Class rows are found by a linear search on the article type, so
 * their order carries no meaning. BuildPatternPoints fills the point table with zero-based
 * indices, while callers of MissilePatternPoints count patterns from 1 and slots from 0. Nothing
 * here is written at run time, so a returned class row stays valid for the whole program.
 */
#include "objects/articles/missile_tables.h"

#include <algorithm>
#include <array>

#include "objects/article_enums.h"

namespace missiles {

namespace {

using objects::ArticleType;

constexpr int32_t kMissileBank = 14;
constexpr int32_t kAllyRobotBank = 5;
constexpr int32_t kTorpedoBank = 142;
constexpr int32_t kTrailEmitter = 397;
constexpr int32_t kTrailSmoke = 395;

// The values run emitter, emitter z, effect, effect z, effect scale. kTrailA and kTrailB differ
// just in the effect's z, -2 against -1.
constexpr MissileTrail kTrailA{kTrailEmitter, -1.0f, kTrailSmoke, -2.0f, 0.8f};
constexpr MissileTrail kTrailB{kTrailEmitter, -1.0f, kTrailSmoke, -1.0f, 0.8f};
constexpr MissileTrail kTrailHuge{kTrailEmitter, -1.0f, 63, -4.0f, 1.0f};
constexpr MissileTrail kTrailHugeSub{kTrailEmitter, -1.0f, kTrailSmoke, -2.0f, 1.0f};
constexpr MissileTrail kTrailZephyrkin{kTrailEmitter, -0.2f, kTrailSmoke, -0.2f, 0.2f};
// The emitter only while the class's trail flag is set.
constexpr MissileTrail kTrailBossBig{133, -1.0f, kTrailSmoke, -2.0f, 0.8f};
constexpr MissileTrail kTrailTorpedo{123, -1.0f, 116, -1.0f, 3.0f};

// The rows below are positional: a field added to the middle of MissileClassSpec needs a value at
// the same place in each row, or the later values shift into the wrong members.
constexpr BlastForm S = BlastForm::kStandard;
constexpr BlastForm O = BlastForm::kOrnamental;

// type, model, scale, body, flags, trail, node z, blast, textures, screen position, launch cue.
constexpr MissileClassSpec kClassSpecs[] = {
    {objects::ARTICLE_TYPE_MISSILE_NORMAL,
     kMissileBank,
     0,
     1.0f,
     6,
     false,
     1,
     1,
     kTrailB,
     0.0f,
     S,
     233,
     11,
     1.0f,
     false,
     true,
     true,
     true,
     true,
     true},
    {objects::ARTICLE_TYPE_MISSILE_BOSS,
     kMissileBank,
     1,
     1.0f,
     7,
     false,
     1,
     1,
     kTrailA,
     0.7f,
     S,
     253,
     13,
     0.3f,
     true,
     false,
     true,
     false,
     false,
     true},
    {objects::ARTICLE_TYPE_MISSILE_HUGE_SPLIT,
     kMissileBank,
     2,
     0.75f,
     8,
     true,
     0,
     0,
     kTrailHuge,
     0.7f,
     S,
     396,
     13,
     0.3f,
     true,
     false,
     true,
     true,
     false,
     true},
    {objects::ARTICLE_TYPE_MISSILE_HUGE_NOSPLIT,
     kMissileBank,
     3,
     0.75f,
     8,
     true,
     0,
     0,
     kTrailHuge,
     0.7f,
     S,
     396,
     13,
     0.3f,
     true,
     false,
     true,
     true,
     false,
     false},
    {objects::ARTICLE_TYPE_MISSILE_HUGE_SUB,
     kMissileBank,
     2,
     0.5f,
     9,
     true,
     1,
     1,
     kTrailHugeSub,
     0.0f,
     S,
     396,
     13,
     0.3f,
     true,
     false,
     true,
     false,
     false,
     false},
    {objects::ARTICLE_TYPE_MISSILE_ZEPHYRKIN,
     kAllyRobotBank,
     8,
     1.0f,
     -1,
     false,
     0,
     0,
     kTrailZephyrkin,
     0.0f,
     BlastForm::kSilent,
     -1,
     11,
     1.0f,
     false,
     false,
     false,
     false,
     false,
     false},
    {objects::ARTICLE_TYPE_MISSILE_EVILZEPHYRKIN,
     kAllyRobotBank,
     8,
     1.0f,
     6,
     false,
     1,
     1,
     kTrailZephyrkin,
     0.0f,
     S,
     233,
     11,
     1.0f,
     false,
     true,
     true,
     false,
     true,
     false},
    {objects::ARTICLE_TYPE_MISSILE_NORMAL_ORNAMENTAL,
     kMissileBank,
     0,
     1.0f,
     6,
     false,
     0,
     1,
     kTrailB,
     0.0f,
     O,
     -1,
     13,
     1.0f,
     true,
     false,
     true,
     true,
     false,
     false},
    {objects::ARTICLE_TYPE_MISSILE_BOSS_ORNAMENTAL,
     kMissileBank,
     1,
     1.0f,
     7,
     false,
     0,
     1,
     kTrailA,
     0.7f,
     O,
     -1,
     11,
     0.3f,
     true,
     false,
     true,
     false,
     false,
     false},
    {objects::ARTICLE_TYPE_MISSILE_BOSS_ORNAMENTAL_BIG,
     kMissileBank,
     1,
     1.0f,
     7,
     false,
     0,
     1,
     kTrailBossBig,
     0.7f,
     O,
     -1,
     11,
     0.3f,
     true,
     false,
     true,
     false,
     false,
     false},
    {objects::ARTICLE_TYPE_MISSILE_NORMAL_EFFECT_BIG,
     kMissileBank,
     1,
     1.0f,
     7,
     false,
     0,
     1,
     kTrailA,
     0.7f,
     S,
     396,
     13,
     0.3f,
     false,
     false,
     true,
     false,
     false,
     false},
    {objects::ARTICLE_TYPE_MISSILE_NORMAL_EFFECT_EXPLODE,
     kMissileBank,
     0,
     1.0f,
     6,
     false,
     1,
     1,
     kTrailB,
     0.0f,
     S,
     396,
     11,
     1.0f,
     false,
     true,
     true,
     true,
     true,
     true},
    {objects::ARTICLE_TYPE_TORPEDO,
     kTorpedoBank,
     0,
     1.0f,
     6,
     false,
     1,
     1,
     kTrailTorpedo,
     0.0f,
     S,
     233,
     11,
     1.0f,
     false,
     true,
     true,
     false,
     true,
     false},
};

// t = 0 gives a and t = 1 gives b. t is not clamped, so a value outside that range extrapolates.
constexpr float PatternLerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// Both arrays are indexed by pattern number minus 1, then by slot.
struct PatternPoints {
    KaVector waypoint[kMissilePatternCount][kMissilePatternSlots];
    KaVector impact[kMissilePatternCount][kMissilePatternSlots];
};

// Pattern 1 runs between its authored end points, pattern 2 is pattern 1 reversed; the other
// patterns are spread over the places the authored points occupy, and the five-missile volleys
// (15 to 18) leave slot 5 at zero.
constexpr PatternPoints BuildPatternPoints() {
    // The empty braces matter: the slots skipped further down are not assigned and keep these
    // zeros.
    PatternPoints points{};
    for (int32_t slot = 0; slot < kMissilePatternSlots; ++slot) {
        // The divisor is kMissilePatternSlots - 1, so slot 0 lands on the first end point and slot
        // 5 on the last. Slot 2 has t = 0.4 and a waypoint x of 202.56 + 15.36 * 0.4 = 208.704.
        const float t = static_cast<float>(slot) / 5.0f;
        const KaVector way{PatternLerp(202.56f, 217.92f, t), PatternLerp(22.37f, 22.28f, t),
                           PatternLerp(-613.68f, -606.35f, t), 1.0f};
        const KaVector hit{PatternLerp(203.44f, 205.66f, t), PatternLerp(29.82f, 29.80f, t),
                           PatternLerp(-598.42f, -597.29f, t), 1.0f};
        points.waypoint[0][slot] = way;
        points.impact[0][slot] = hit;
        // Mirrors the slot, 0 to 5 and 1 to 4, for waypoint and impact alike, so the two points of
        // a pair stay together.
        points.waypoint[1][kMissilePatternSlots - 1 - slot] = way;
        points.impact[1][kMissilePatternSlots - 1 - slot] = hit;
    }
    for (int32_t p = 2; p < kMissilePatternCount; ++p) {
        for (int32_t slot = 0; slot < kMissilePatternSlots; ++slot) {
            // p counts from 0, so p >= 14 means patterns 15 to 18, whose slot 5 also has the aim
            // kKeep.
            if (p >= 14 && slot == 5) continue;
            // Adding p changes which slot takes which column, yet the slots of one pattern still
            // get different columns. For p = 2, slot 0 takes column 2 and slot 4 wraps to column
            // 0.
            const int32_t column = (slot + p) % 6;
            // Each remainder is divided by its largest value, which spreads x over 201 to 217.8, y
            // over 16.8 to 22.4 and z over -613.4 to -603.2. For p = 2 and slot 0 the remainders
            // are 2, 4 and 2, giving about (207.72, 19.29, -610.49).
            points.waypoint[p][slot] =
                KaVector{201.0f + 16.8f * static_cast<float>(column) / 5.0f,
                         16.8f + 5.6f * static_cast<float>((p * 7 + slot * 3) % 10) / 9.0f,
                         -613.4f + 10.2f * static_cast<float>((p * 5 + slot) % 8) / 7.0f, 1.0f};
            // The column is used again, so the impacts keep the x order of the waypoints in a
            // narrower band. For p = 2 and slot 0 the point is (204.16, 29.4, -596.9).
            points.impact[p][slot] =
                KaVector{203.2f + 2.4f * static_cast<float>(column) / 5.0f,
                         29.0f + 0.8f * static_cast<float>((p + slot) % 5) / 4.0f,
                         -598.3f + 1.4f * static_cast<float>((p * 3 + slot) % 7) / 6.0f, 1.0f};
        }
    }
    return points;
}

constexpr PatternPoints kPatternPoints = BuildPatternPoints();

}  // namespace

// The result points into the constant table and must not be freed; callers have to test it for
// null.
const MissileClassSpec* MissileClassSpecFor(int32_t type) {
    for (const MissileClassSpec& classLook : kClassSpecs) {
        if (classLook.type == type) return &classLook;
    }
    return nullptr;
}

// The array reference in the signature admits just tables of kMissileLevelCount rows, which keeps
// the clamped index in bounds. Level 0 reads row 0 and level 9 reads row 4.
const MissileFlightRow& MissileFlightRowFor(const MissileFlightRow (&table)[kMissileLevelCount],
                                            int32_t level) {
    return table[std::clamp(level, 1, kMissileLevelCount) - 1];
}

// The range test comes before the writes, and on success both pointers are written without a null
// test. Slot 5 of patterns 15 to 18 passes the test and returns true with zero points, so true
// does not prove that a slot is used.
bool MissilePatternPoints(int32_t pattern, int32_t slot, KaVector* waypoint, KaVector* impact) {
    if (pattern < 1 || pattern > kMissilePatternCount || slot < 0 || slot >= kMissilePatternSlots)
        return false;
    *waypoint = kPatternPoints.waypoint[pattern - 1][slot];
    *impact = kPatternPoints.impact[pattern - 1][slot];
    return true;
}

}  // namespace missiles
