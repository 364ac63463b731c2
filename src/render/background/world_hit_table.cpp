/*
 * Decides which effects, cues and volume answer a hit, without touching the scene. PlanWorldHit
 * reads ground or wall from the attribute, then the ray type picks the table for shots or for
 * shells, and a switch on the material fills a WorldHitPlan through PlanBuilder. Distance chooses
 * between near and far effects and lowers some volumes. The result depends only on the situation,
 * except that power-up hits on one wall material also read and advance the rock counter the caller
 * passes in.
 */
#include "render/background/world_hit_table.h"

#include <cstddef>

namespace {

// Sound cues of package 8, in id order.
constexpr int32_t kGlassCues[] = {
    0x80014, 0x80015, 0x80016, 0x80017,
};
// Also used for sand and several other ground materials, not just for snow.
constexpr int32_t kSnowCues[] = {
    0x80037, 0x80038, 0x80039, 0x8003A, 0x8003B,
};
// The length of a set matters: WorldHit_PlayCueSet knows only certain sizes, so adding or removing
// a cue here would silence the set unless that switch changes too.
constexpr int32_t kGroundCues[] = {
    0x80044, 0x80045, 0x80046, 0x80047, 0x80048, 0x80049, 0x8004A, 0x8004B, 0x8004C, 0x8004D, 0x8004E,
    0x8004F, 0x80050, 0x80051, 0x80052, 0x80053, 0x80054,
};
constexpr int32_t kMetalCues[] = {
    0x80059, 0x8005A, 0x8005B, 0x8005C, 0x8005D, 0x8005E, 0x8005F, 0x80060, 0x80061, 0x80062, 0x80063,
    0x80064, 0x80065, 0x80066, 0x80067, 0x80068, 0x80069, 0x8006A, 0x8006B, 0x8006C, 0x8006D, 0x8006E,
    0x8006F, 0x80070, 0x80071, 0x80072, 0x80073, 0x80074, 0x80075, 0x80076, 0x80077, 0x80078, 0x80079,
    0x8007A, 0x8007B, 0x8007C, 0x8007D, 0x8007E, 0x8007F,
};
constexpr int32_t kHitGroundCue[] = {0x80018};
constexpr int32_t kHitWallCue[] = {0x8003F};
constexpr int32_t kHitWaterCue[] = {0x80040};

constexpr float kFullVolume = 1.4f;
constexpr float kNearSoft = 13.0f;
constexpr float kNearHard = 6.5f;
// Metal effects show this many frames sooner than the distance gives.
constexpr float kMetalLead = 15.0f;

// Collects one table row by chained calls. A row may call Effect at most twice, because the plan
// has room for two effects.
struct PlanBuilder {
    WorldHitPlan plan;

    PlanBuilder& Effect(int32_t id, float delay, bool realTime = false, bool unrotated = false) {
        plan.effects[plan.effectCount++] = WorldHitEffect{id, delay, realTime, unrotated};
        return *this;
    }
    // N is taken from the array type, so the count cannot drift from the set. Only the pointer is
    // stored, so the cues must outlive the plan, as the constant arrays above do. A second call
    // replaces the first set.
    template <size_t N>
    PlanBuilder& Sound(const int32_t (&cues)[N], float volume) {
        plan.cues = cues;
        plan.cueCount = static_cast<int32_t>(N);
        plan.volume = volume;
        return *this;
    }
    // The machine-gun blast goes with the power-up weapon only.
    PlanBuilder& Blast(const WorldHitSituation& s, float delay) {
        if (s.machineGunPowerUp) {
            plan.blast = true;
            plan.blastDelay = delay;
        }
        return *this;
    }
};

int32_t NearOrFar(const WorldHitSituation& s, float threshold, int32_t nearId, int32_t farId) {
    // A distance equal to the threshold counts as far.
    return s.distance < threshold ? nearId : farId;
}

WorldHitPlan PlanShotOnGround(const WorldHitSituation& s, uint32_t material) {
    PlanBuilder b;
    const float d = s.delay;
    switch (material) {
        case 0x10:
        case 0x60: {
            // A delay of 20 frames becomes 5, while a delay of 10 stops at 0 instead of going
            // negative. Both effects and the blast use this lead.
            const float lead = d - kMetalLead > 0.0f ? d - kMetalLead : 0.0f;
            b.Effect(200, lead, true).Effect(112, lead, true).Blast(s, lead);
            b.Sound(kMetalCues, WorldHit_MetalVolume(s.distance, s.stage, s.scene, s.weaponKindZero));
            break;
        }
        case 0x20:
            b.Effect(NearOrFar(s, kNearSoft, 207, 206), d).Sound(kSnowCues, kFullVolume);
            break;
        case 0x30:
            // Sand is the other way round: the full-size effect near, the small one far.
            b.Effect(NearOrFar(s, kNearSoft, 204, 205), d).Sound(kSnowCues, kFullVolume);
            break;
        case 0x40:
            b.Effect(196, d).Sound(kHitWaterCue, kFullVolume);
            break;
        case 0x50:
            b.Effect(s.bossMachineGun ? 355 : 191, d).Sound(kSnowCues, kFullVolume);
            break;
        case 0x80:
            b.Effect(202, d).Sound(kSnowCues, kFullVolume);
            break;
        case 0x90:
            b.Effect(NearOrFar(s, kNearSoft, 32, 31), d).Blast(s, d);
            b.Sound(kGroundCues, WorldHit_FallOffVolume(s.distance, 1.4f, 0.7f));
            break;
        default: {
            const bool quiet = s.stage == 2 && s.scene == 5 && s.weaponKindZero;
            b.Effect(NearOrFar(s, kNearHard, 203, 202), d).Blast(s, d).Sound(kGroundCues, quiet ? 0.5f : kFullVolume);
            break;
        }
    }
    return b.plan;
}

WorldHitPlan PlanShotOnWall(const WorldHitSituation& s, uint32_t material, WorldHitCounters& counters) {
    PlanBuilder b;
    const float d = s.delay;
    switch (material) {
        case 0x10:
            b.Effect(NearOrFar(s, kNearHard, 195, 193), d).Sound(kHitWallCue, kFullVolume);
            break;
        case 0x30:
            b.Effect(28, d).Sound(kGlassCues, 0.98f);
            break;
        case 0x40:
            if (!s.machineGunPowerUp) {
                b.Effect(210, d);
            } else {
                // The rock effect is thinned out under the power-up: with blastNumDelta 3 it shows
                // on hits 1, 4 and 7. The blast below is planned on every such hit, and hits
                // without the power-up leave the counter alone.
                if (counters.rock == 0) b.Effect(210, d);
                const uint32_t n = static_cast<uint32_t>(s.blastNumDelta);
                counters.rock = counters.rock + 1 < n ? counters.rock + 1 : 0;
                b.Blast(s, d);
            }
            // A sniper hit swaps the wall cue for a ricochet. Stage 2, scene 4 gets neither, so
            // cueCount stays 0 there.
            if (s.snipe) {
                b.plan.ricochet = true;
            } else if (!(s.stage == 2 && s.scene == 4)) {
                b.Sound(kHitWallCue, WorldHit_FallOffVolume(s.distance, 1.75f, 0.7f));
            }
            break;
        case 0x50:
            // No cue set is given, so this material plays no sound.
            b.Effect(187, d).Blast(s, d);
            break;
        case 0x60:
            // The last two flags keep the effect on normal time and leave out the surface
            // rotation.
            b.Effect(NearOrFar(s, kNearHard, 34, 33), d, false, true).Blast(s, d).Sound(kGroundCues, kFullVolume);
            break;
        default:
            b.Effect(NearOrFar(s, kNearHard, 194, 192), d).Sound(kGroundCues, kFullVolume);
            break;
    }
    return b.plan;
}

// The partner cannon's shells: no delay, no near or far variants, no blast.
WorldHitPlan PlanShellHit(bool ground, uint32_t material) {
    PlanBuilder b;
    if (ground) {
        switch (material) {
            case 0x10:
            case 0x60: b.Effect(336, 0.0f).Sound(kMetalCues, kFullVolume); break;
            case 0x20: b.Effect(341, 0.0f).Sound(kSnowCues, kFullVolume); break;
            case 0x30: b.Effect(339, 0.0f).Sound(kSnowCues, kFullVolume); break;
            case 0x40: b.Effect(343, 0.0f).Sound(kHitWaterCue, kFullVolume); break;
            // The one shell row without a sound.
            case 0x50: b.Effect(340, 0.0f); break;
            default: b.Effect(337, 0.0f).Sound(kGroundCues, kFullVolume); break;
        }
    } else {
        switch (material) {
            case 0x10: b.Effect(342, 0.0f).Sound(kHitGroundCue, kFullVolume); break;
            case 0x30: b.Effect(338, 0.0f).Sound(kGlassCues, 0.7f); break;
            default: b.Effect(338, 0.0f).Sound(kGroundCues, kFullVolume); break;
        }
    }
    return b.plan;
}

}  // namespace

WorldHitCounters& WorldHit_Counters() {
    // Created on the first call and kept for the life of the process; nothing here resets it
    // between stages.
    static WorldHitCounters counters;
    return counters;
}

WorldHitPlan PlanWorldHit(const WorldHitSituation& s, WorldHitCounters& counters) {
    const bool ground = (s.attribute & kWorldHitGroundType) != 0;
    // Ground wins when both type bits are set.
    const bool wall = !ground && (s.attribute & kWorldHitWallType) != 0;
    if (!ground && !wall) return WorldHitPlan{};
    const uint32_t material = s.attribute & kWorldHitMaterialMask;
    // For example, attribute 0x00800020 with ray type 0 at distance 10 is ground of material 0x20,
    // which gives effect 207 and a snow cue. Ray types other than 0 and 1 get an empty plan.
    if (s.rayType == 0) return ground ? PlanShotOnGround(s, material) : PlanShotOnWall(s, material, counters);
    if (s.rayType == 1) return PlanShellHit(ground, material);
    return WorldHitPlan{};
}

float WorldHit_FallOffVolume(float distance, float vmax, float vmin) {
    if (distance <= 20.0f) return vmax;
    if (distance > 50.0f) return vmin;
    // The slope divides by 50 although the range is 30 wide, so the factor falls from 1 to 0.4 at
    // distance 50. With 1.4 and 0.7, distance 35 gives 0.98 and the floor is reached at 45. A vmin
    // below 0.4 of vmax would make the volume jump down just past 50.
    const float volume = vmax * (1.0f - (distance - 20.0f) / 50.0f);
    return volume < vmin ? vmin : volume;
}

float WorldHit_MetalVolume(float distance, int32_t stage, int32_t scene, bool weaponKindZero) {
    float vmax = 2.1f;
    float vmin = 0.84f;
    if (stage == 2) {
        const bool quietScene = scene == 5 || scene == 6;
        vmax = quietScene ? 0.75f : 1.0f;
        vmin = quietScene ? 0.3f : 0.5f;
    }
    // Applied on top of the stage values. The maximum shrinks more than the minimum, so the floor
    // comes nearer: 2.1 and 0.84 become 0.735 and 0.42, reached at about 41 instead of 50.
    if (weaponKindZero) {
        vmax *= 0.35f;
        vmin *= 0.5f;
    }
    return WorldHit_FallOffVolume(distance, vmax, vmin);
}
