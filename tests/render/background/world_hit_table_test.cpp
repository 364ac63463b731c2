// The world hit handler's decision, row by row: the impact effects (id, delay, real time, rotation),
// the machine-gun blast, the cue set and its volume for every ray type, surface type and material.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/background/world_hit_table.h"

namespace {

// The type bit is combined with a material code in the low byte, and the same code means different
// things under each bit. For example, kGround | 0x30 is the sand row, while kWall | 0x30 is the
// glass row.
constexpr uint32_t kGround = 0x00800000u;
constexpr uint32_t kWall = 0x00008000u;

// Cue sets by their first cue and size.
struct Cues {
    int32_t first;
    int32_t count;
};
// A count of 0 makes the table test skip the cue pointer and the volume, so the first id here is
// never compared.
constexpr Cues kNoCue{0, 0};
// The test walks a set as consecutive ids, so these 39 cues run from 0x80059 to 0x8007F. A set
// with a gap in its ids could not be written as a Cues value.
constexpr Cues kMetal{0x80059, 39};
constexpr Cues kGroundSet{0x80044, 17};
constexpr Cues kSnow{0x80037, 5};
constexpr Cues kGlass{0x80014, 4};
constexpr Cues kHitWall{0x8003F, 1};
constexpr Cues kHitWater{0x80040, 1};
constexpr Cues kHitGround{0x80018, 1};

// An expected effect. The two flags default to false, so a row such as {207, 20} also asserts that
// the effect is neither real-time nor unrotated.
struct Fx {
    int32_t id;
    float delay;
    bool realTime = false;
    bool unrotated = false;
};

// The varying inputs of a row. The defaults are chosen to be telling: distance 30 lies inside the
// fall-off range, and delay 20 leaves 5 on the metal rows, which start their effects 15 earlier.
struct Shot {
    int32_t rayType = 0;
    float distance = 30.0f;
    float delay = 20.0f;
    int32_t stage = 0;
    int32_t scene = 0;
    bool powerUp = false;
    bool kindZero = false;
    bool snipe = false;
    bool boss = false;
};

// One expected decision. The members from blast onwards have defaults, so a row without a blast or
// a ricochet can end at its volume.
struct Row {
    std::string name;
    uint32_t attribute;
    Shot shot;
    std::vector<Fx> effects;
    Cues cues;
    // Compared only when the row expects cues; the 0.0f beside kNoCue is just a placeholder for
    // the aggregate's order.
    float volume;
    bool blast = false;
    // Compared only when blast is true. It follows the delay of the row's effect: 5 on metal with
    // the power-up, 20 on the other blasting rows.
    float blastDelay = 0.0f;
    bool ricochet = false;
};

// Starts the builder chain. The helpers take and return a Shot by value, so they nest without
// touching a shared object: Cannon(PowerUp(Near(2.0f))) gives ray type 1, the power-up and
// distance 2.
Shot Near(float d) {
    Shot s;
    s.distance = d;
    return s;
}
// Overwrites stage, scene and kindZero together. Leaving out the last argument therefore resets
// kindZero to false, even if the incoming shot had it set.
Shot With(Shot s, int32_t stage, int32_t scene, bool kindZero = false) {
    s.stage = stage;
    s.scene = scene;
    s.kindZero = kindZero;
    return s;
}
Shot PowerUp(Shot s) {
    s.powerUp = true;
    return s;
}
// Ray type 1 selects the partner cannon's rows, while the default 0 stands for the player's shots.
// Without an argument it starts from the default shot.
Shot Cannon(Shot s = Shot{}) {
    s.rayType = 1;
    return s;
}

// Copies a row into the planner's input field by field. A new field in Shot has no effect on the
// tests until it is copied here too.
WorldHitSituation SituationOf(const Row& row) {
    WorldHitSituation s;
    s.rayType = row.shot.rayType;
    s.attribute = row.attribute;
    s.distance = row.shot.distance;
    s.delay = row.shot.delay;
    s.stage = row.shot.stage;
    s.scene = row.shot.scene;
    s.machineGunPowerUp = row.shot.powerUp;
    s.weaponKindZero = row.shot.kindZero;
    s.snipe = row.shot.snipe;
    s.bossMachineGun = row.shot.boss;
    // With a count of 1 the rock effect shows on each power-up hit, so the counter cannot hide an
    // effect from the table. Other counts have their own test below.
    s.blastNumDelta = 1;
    return s;
}

// Near and far rows sit on both sides of a limit: 12.9 and 13.0 for soil and sand, 6.4 and 6.5 for
// plain ground, walls and ceiling. Volumes are the final results: rock has 1.75 up to distance 20,
// 1.75 * 0.8 = 1.4 at the default 30, and its floor of 0.7 at 60.
std::vector<Row> AllRows() {
    // On snow this flag changes the effect id from 191 to 355 and leaves the cues and the volume
    // alone.
    Shot boss;
    boss.boss = true;
    // On rock this flag replaces the cue with the ricochet result, so its row expects no cue and
    // ricochet true.
    Shot snipe;
    snipe.snipe = true;
    // Reaches the lower clip of the metal lead: a delay of 10 less the lead of 15 would be -5, and
    // the row expects 0. Distance 10 is before the fall-off, so the volume is 2.1 * 0.35 = 0.735.
    Shot metalClose = With(Near(10.0f), 0, 0, true);
    metalClose.delay = 10.0f;
    return {
        // Player shots on ground types; the distance 30 lies on the fall-off slope (factor 0.8).
        {"metal 0x10", kGround | 0x10, Shot{}, {{200, 5, true}, {112, 5, true}}, kMetal, 1.68f},
        {"metal 0x60 stage 2 scene 5", kGround | 0x60, With(Shot{}, 2, 5), {{200, 5, true}, {112, 5, true}}, kMetal,
         0.6f},
        {"metal stage 2 scene 6", kGround | 0x60, With(Shot{}, 2, 6), {{200, 5, true}, {112, 5, true}}, kMetal, 0.6f},
        {"metal stage 2 other scene", kGround | 0x10, With(Shot{}, 2, 3), {{200, 5, true}, {112, 5, true}}, kMetal,
         0.8f},
        {"metal weapon kind 0 close, lead clipped to 0", kGround | 0x10, metalClose, {{200, 0, true}, {112, 0, true}},
         kMetal, 0.735f},
        {"metal weapon kind 0 far", kGround | 0x10, With(Near(60.0f), 0, 0, true), {{200, 5, true}, {112, 5, true}},
         kMetal, 0.42f},
        {"metal with power-up", kGround | 0x10, PowerUp(Shot{}), {{200, 5, true}, {112, 5, true}}, kMetal, 1.68f, true,
         5.0f},
        {"soil near", kGround | 0x20, Near(12.9f), {{207, 20}}, kSnow, 1.4f},
        {"soil at 13 is far", kGround | 0x20, Near(13.0f), {{206, 20}}, kSnow, 1.4f},
        {"sand near shows the full size", kGround | 0x30, Near(12.9f), {{204, 20}}, kSnow, 1.4f},
        {"sand far shows the small one", kGround | 0x30, Near(13.0f), {{205, 20}}, kSnow, 1.4f},
        {"water", kGround | 0x40, Shot{}, {{196, 20}}, kHitWater, 1.4f},
        {"snow", kGround | 0x50, Shot{}, {{191, 20}}, kSnow, 1.4f},
        {"snow by the boss machine gun", kGround | 0x50, boss, {{355, 20}}, kSnow, 1.4f},
        {"road", kGround | 0x80, PowerUp(Shot{}), {{202, 20}}, kSnow, 1.4f},
        {"indoor floor near", kGround | 0x90, Near(10.0f), {{32, 20}}, kGroundSet, 1.4f},
        {"indoor floor far, fall-off", kGround | 0x90, Near(40.0f), {{31, 20}}, kGroundSet, 0.84f},
        {"indoor floor beyond 50", kGround | 0x90, Near(50.5f), {{31, 20}}, kGroundSet, 0.7f},
        {"indoor floor with power-up", kGround | 0x90, PowerUp(Shot{}), {{31, 20}}, kGroundSet, 1.12f, true, 20.0f},
        {"plain ground near", kGround | 0x00, Near(6.4f), {{203, 20}}, kGroundSet, 1.4f},
        {"plain ground at 6.5 is far", kGround | 0x00, Near(6.5f), {{202, 20}}, kGroundSet, 1.4f},
        {"ground 0x70", kGround | 0x70, Shot{}, {{202, 20}}, kGroundSet, 1.4f},
        {"ground 0xA0 with power-up", kGround | 0xA0, PowerUp(Shot{}), {{202, 20}}, kGroundSet, 1.4f, true, 20.0f},
        {"ground quiet in stage 2 scene 5 with weapon kind 0", kGround | 0xF0, With(Shot{}, 2, 5, true), {{202, 20}},
         kGroundSet, 0.5f},
        {"ground stage 2 scene 5, other weapon", kGround | 0x00, With(Shot{}, 2, 5), {{202, 20}}, kGroundSet, 1.4f},
        {"ground stage 2 scene 4, weapon kind 0", kGround | 0x00, With(Shot{}, 2, 4, true), {{202, 20}}, kGroundSet,
         1.4f},
        // Player shots on wall types.
        {"wall B near", kWall | 0x10, Near(6.4f), {{195, 20}}, kHitWall, 1.4f},
        {"wall B far", kWall | 0x10, Near(6.5f), {{193, 20}}, kHitWall, 1.4f},
        {"glass", kWall | 0x30, PowerUp(Shot{}), {{28, 20}}, kGlass, 0.98f},
        {"rock", kWall | 0x40, Shot{}, {{210, 20}}, kHitWall, 1.4f},
        {"rock beyond 50", kWall | 0x40, Near(60.0f), {{210, 20}}, kHitWall, 0.7f},
        {"rock near", kWall | 0x40, Near(20.0f), {{210, 20}}, kHitWall, 1.75f},
        {"rock silent in stage 2 scene 4", kWall | 0x40, With(Shot{}, 2, 4), {{210, 20}}, kNoCue, 0.0f},
        {"rock by the snipe bullet", kWall | 0x40, snipe, {{210, 20}}, kNoCue, 0.0f, false, 0.0f, true},
        {"billboard", kWall | 0x50, Shot{}, {{187, 20}}, kNoCue, 0.0f},
        {"billboard with power-up", kWall | 0x50, PowerUp(Shot{}), {{187, 20}}, kNoCue, 0.0f, true, 20.0f},
        {"ceiling near, unrotated", kWall | 0x60, Near(6.4f), {{34, 20, false, true}}, kGroundSet, 1.4f},
        {"ceiling far with power-up", kWall | 0x60, PowerUp(Shot{}), {{33, 20, false, true}}, kGroundSet, 1.4f, true,
         20.0f},
        {"wall A near", kWall | 0x00, Near(6.4f), {{194, 20}}, kGroundSet, 1.4f},
        {"wall 0x20 far", kWall | 0x20, Shot{}, {{192, 20}}, kGroundSet, 1.4f},
        {"wall 0x70 far, no blast", kWall | 0x70, PowerUp(Shot{}), {{192, 20}}, kGroundSet, 1.4f},
        // The partner cannon: no delay, no near or far variants, never a blast.
        {"shell metal", kGround | 0x10, Cannon(PowerUp(Near(2.0f))), {{336, 0}}, kMetal, 1.4f},
        {"shell metal 0x60", kGround | 0x60, Cannon(), {{336, 0}}, kMetal, 1.4f},
        {"shell soil", kGround | 0x20, Cannon(Near(2.0f)), {{341, 0}}, kSnow, 1.4f},
        {"shell sand", kGround | 0x30, Cannon(Near(2.0f)), {{339, 0}}, kSnow, 1.4f},
        {"shell water", kGround | 0x40, Cannon(), {{343, 0}}, kHitWater, 1.4f},
        {"shell snow is silent", kGround | 0x50, Cannon(), {{340, 0}}, kNoCue, 0.0f},
        {"shell road", kGround | 0x00, Cannon(Near(2.0f)), {{337, 0}}, kGroundSet, 1.4f},
        {"shell indoor floor", kGround | 0x90, Cannon(Near(60.0f)), {{337, 0}}, kGroundSet, 1.4f},
        {"shell wall B", kWall | 0x10, Cannon(), {{342, 0}}, kHitGround, 1.4f},
        {"shell glass", kWall | 0x30, Cannon(), {{338, 0}}, kGlass, 0.7f},
        {"shell rock", kWall | 0x40, Cannon(), {{338, 0}}, kGroundSet, 1.4f},
        // The ground bit wins over the wall bit.
        {"both type bits read as ground", kGround | kWall | 0x30, Near(2.0f), {{204, 20}}, kSnow, 1.4f},
        // Neither type bit: the handler shows and plays nothing.
        {"no type bit", 0x10000000u | 0x10, PowerUp(Shot{}), {}, kNoCue, 0.0f},
        {"no type bit for the cannon", 0x00000010u, Cannon(), {}, kNoCue, 0.0f},
    };
}

// Plans each row on its own and compares the whole result. The ASSERT checks leave the test
// function, so a wrong effect count or a null cue pointer also ends the run for the rows after it.
TEST(WorldHitTable, EveryRowGivesItsEffectsBlastCuesAndVolume) {
    for (const Row& row : AllRows()) {
        // Adds the row's name to the failure messages inside this loop pass, since the checks
        // below are the same for each row.
        SCOPED_TRACE(row.name);
        // Fresh counters for each row keep the rows independent of their order in the table.
        WorldHitCounters counters;
        const WorldHitPlan plan = PlanWorldHit(SituationOf(row), counters);
        // Must stop on a mismatch, because the loop below indexes the plan's effects by the row's
        // size.
        ASSERT_EQ(plan.effectCount, static_cast<int32_t>(row.effects.size()));
        for (size_t i = 0; i < row.effects.size(); ++i) {
            EXPECT_EQ(plan.effects[i].id, row.effects[i].id) << i;
            EXPECT_FLOAT_EQ(plan.effects[i].delay, row.effects[i].delay) << i;
            EXPECT_EQ(plan.effects[i].realTime, row.effects[i].realTime) << i;
            EXPECT_EQ(plan.effects[i].unrotated, row.effects[i].unrotated) << i;
        }
        EXPECT_EQ(plan.blast, row.blast);
        if (row.blast) {
            EXPECT_FLOAT_EQ(plan.blastDelay, row.blastDelay);
        }
        EXPECT_EQ(plan.cueCount, row.cues.count);
        // The ids and the volume matter only when something is played. The count itself has
        // already been compared, so a plan with unexpected cues still fails.
        if (row.cues.count > 0) {
            ASSERT_NE(plan.cues, nullptr);
            // Each set runs in id order from its first cue.
            for (int32_t i = 0; i < row.cues.count; ++i) EXPECT_EQ(plan.cues[i], row.cues.first + i) << i;
            EXPECT_NEAR(plan.volume, row.volume, 1e-5f);
        }
        // Checked on each row, so the rows that leave ricochet at its default assert that it stays
        // off.
        EXPECT_EQ(plan.ricochet, row.ricochet);
    }
}

TEST(WorldHitTable, OtherRayTypesShowNothing) {
    // Covers a value below the two handled ray types and two above them. The attribute and the
    // power-up are those of a metal row that does give effects, cues and a blast, so the ray type
    // alone must suppress them.
    for (int32_t type : {-1, 2, 7}) {
        WorldHitSituation s;
        s.rayType = type;
        s.attribute = kGround | 0x10;
        s.machineGunPowerUp = true;
        WorldHitCounters counters;
        const WorldHitPlan plan = PlanWorldHit(s, counters);
        EXPECT_EQ(plan.effectCount, 0) << type;
        EXPECT_EQ(plan.cueCount, 0) << type;
        EXPECT_FALSE(plan.blast) << type;
    }
}

// Nine hits share one set of counters, so the test sees the state carried from hit to hit. With a
// count of 4 the effect shows on hit 1, is held back on 2 to 4, and returns on 5 and 9.
TEST(WorldHitTable, PowerUpRockShowsItsEffectOncePerCounterRoundAndBlastsEveryTime) {
    struct Case {
        int32_t numDelta;
        std::vector<int32_t> shownOn;  // 1-based hits that show the rock effect, of nine
    };
    // Counts of 1 and 0 both show the effect on each hit, so 0 needs no special value from the
    // caller.
    const Case cases[] = {
        {4, {1, 5, 9}},
        {1, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {0, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        // The comparison is unsigned: a negative count never wraps, so only the first hit shows.
        {-3, {1}},
    };
    for (const Case& c : cases) {
        // Declared outside the hit loop on purpose: the rounds exist only because the same
        // counters go into each call, and each case starts again from zero.
        WorldHitCounters counters;
        WorldHitSituation s;
        s.attribute = kWall | 0x40;
        s.machineGunPowerUp = true;
        s.blastNumDelta = c.numDelta;
        std::vector<int32_t> shown;
        for (int32_t hit = 1; hit <= 9; ++hit) {
            const WorldHitPlan plan = PlanWorldHit(s, counters);
            // The blast is expected on each hit, including those where the rock effect is held
            // back.
            EXPECT_TRUE(plan.blast) << c.numDelta << " hit " << hit;
            if (plan.effectCount == 1 && plan.effects[0].id == 210) shown.push_back(hit);
        }
        EXPECT_EQ(shown, c.shownOn) << "N = " << c.numDelta;
        EXPECT_EQ(counters.blast, 0u) << "the blast counter is the spawner's";
    }
    // Hits without the power-up neither count nor wait for the counter.
    WorldHitCounters counters;
    // Starts in the middle of a round of four. If a hit without the power-up looked at the
    // counter, the effect could be held back; if it counted, the 2 would change.
    counters.rock = 2;
    WorldHitSituation s;
    s.attribute = kWall | 0x40;
    s.blastNumDelta = 4;
    const WorldHitPlan plan = PlanWorldHit(s, counters);
    ASSERT_EQ(plan.effectCount, 1);
    EXPECT_EQ(plan.effects[0].id, 210);
    EXPECT_EQ(counters.rock, 2u);
}

// Checks the two volume functions directly, apart from the planner, with distances at and just
// beyond the points where the curve changes.
TEST(WorldHitVolume, FallOffAndMetalRulesAtTheirBoundaries) {
    struct Case {
        float distance, vmax, vmin, expected;
    };
    // The volume is vmax up to distance 20, then loses 2% of vmax per unit, never going under
    // vmin, and drops to vmin beyond 50. At 35 it is 1.4 * 0.7 = 0.98; at 49 the slope gives
    // 0.588, so the floor of 0.7 applies. At exactly 50 the slope still counts: 2.1 * 0.4 = 0.84,
    // against 0.3 at 50.01.
    const Case falloff[] = {
        {0.0f, 1.4f, 0.7f, 1.4f},   {20.0f, 1.4f, 0.7f, 1.4f},  {20.5f, 1.4f, 0.7f, 1.386f},
        {35.0f, 1.4f, 0.7f, 0.98f}, {45.0f, 1.4f, 0.7f, 0.7f},  {49.0f, 1.4f, 0.7f, 0.7f},
        {50.0f, 2.1f, 0.3f, 0.84f}, {50.01f, 2.1f, 0.3f, 0.3f}, {1000.0f, 1.75f, 0.7f, 0.7f},
    };
    for (const Case& c : falloff)
        EXPECT_NEAR(WorldHit_FallOffVolume(c.distance, c.vmax, c.vmin), c.expected, 1e-5f) << c.distance;

    struct MetalCase {
        int32_t stage, scene;
        bool kindZero;
        float nearVolume, farVolume;
    };
    // Only stage 2 lowers the limits, and there scenes 5 and 6 differ from the rest. Weapon kind 0
    // then scales the near limit by 0.35 and the far one by 0.5: stage 2 scene 5 goes from 0.75
    // and 0.3 to 0.2625 and 0.15.
    const MetalCase metal[] = {
        {0, 5, false, 2.1f, 0.84f},    {3, 6, false, 2.1f, 0.84f},  {2, 5, false, 0.75f, 0.3f},
        {2, 6, false, 0.75f, 0.3f},    {2, 0, false, 1.0f, 0.5f},   {0, 0, true, 0.735f, 0.42f},
        {2, 5, true, 0.2625f, 0.15f},  {2, 1, true, 0.35f, 0.25f},  {-1, 0, false, 2.1f, 0.84f},
    };
    for (const MetalCase& m : metal) {
        // Distance 10 lies before the slope and 80 beyond its end, so the two calls return the
        // upper and lower limits without any fall-off mixed in.
        EXPECT_NEAR(WorldHit_MetalVolume(10.0f, m.stage, m.scene, m.kindZero), m.nearVolume, 1e-5f)
            << m.stage << "/" << m.scene << " " << m.kindZero;
        EXPECT_NEAR(WorldHit_MetalVolume(80.0f, m.stage, m.scene, m.kindZero), m.farVolume, 1e-5f)
            << m.stage << "/" << m.scene << " " << m.kindZero;
    }
}

}  // namespace
