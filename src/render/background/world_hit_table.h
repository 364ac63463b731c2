// What the world shows and plays when a shot ends on a background collision mesh: the decision
// from the ray type, the hit triangle's attribute (ground or wall type and the material in bits
// 0xF0), the distance to the camera and the shooter. Pure apart from the shared rock counter, so
// that every row can be checked without a scene.
#pragma once

#include <cstdint>

// Attribute bits of a collision triangle as the hit handler reads them.
inline constexpr uint32_t kWorldHitGroundType = 0x00800000u;
inline constexpr uint32_t kWorldHitWallType = 0x00008000u;
inline constexpr uint32_t kWorldHitMaterialMask = 0x000000F0u;

// Common effects (bank 2) of the machine-gun blast.
inline constexpr int32_t kWorldHitMachineGunBlastEffect = 128;
// The sniper ricochet cues: the first, and how many follow it.
inline constexpr int32_t kWorldHitRicochetFirstCue = 0x8008A;
inline constexpr int32_t kWorldHitRicochetCount = 3;
inline constexpr float kWorldHitRicochetVolume = 2.0f;

// The process-wide counters of the power-up blasts, shared by every background collision.
struct WorldHitCounters {
    uint32_t blast = 0;  // every machine-gun blast request
    uint32_t rock = 0;   // power-up hits on rock
};
WorldHitCounters& WorldHit_Counters();

// The shot as the handler sees it.
struct WorldHitSituation {
    int32_t rayType = 0;
    uint32_t attribute = 0;
    float distance = 0.0f;
    // Frames the impact waits: the delay of the distance.
    float delay = 0.0f;
    int32_t stage = -1;
    int32_t scene = 0;
    // Only player shots of player 0 or 1 answer these two.
    bool machineGunPowerUp = false;
    bool weaponKindZero = false;
    bool snipe = false;
    bool bossMachineGun = false;
    // MACHINEGUN_BLAST_NUM_DELTA: every how many power-up rock hits the rock effect shows.
    int32_t blastNumDelta = 0;
};

struct WorldHitEffect {
    int32_t id = -1;
    float delay = 0.0f;
    // Through HitEffectPlacement: the effect runs in real time.
    bool realTime = false;
    // Placed without the surface rotation.
    bool unrotated = false;
};

struct WorldHitPlan {
    WorldHitEffect effects[2];
    int32_t effectCount = 0;
    bool blast = false;
    float blastDelay = 0.0f;
    // The cue set one cue of which plays at random; none when cueCount is 0.
    const int32_t* cues = nullptr;
    int32_t cueCount = 0;
    float volume = 0.0f;
    // One of the sniper ricochet cues, never the one the object played last.
    bool ricochet = false;
};

WorldHitPlan PlanWorldHit(const WorldHitSituation& situation, WorldHitCounters& counters);

// vmax up to a distance of 20, vmin beyond 50, falling linearly between (never below vmin).
float WorldHit_FallOffVolume(float distance, float vmax, float vmin);
// The metal hit's volume by stage, scene and weapon kind.
float WorldHit_MetalVolume(float distance, int32_t stage, int32_t scene, bool weaponKindZero);
