// A scene for the enemy weapons and bullets: the effect rig with every common effect they play
// (each finishing after a known time), a camera control manager whose game camera (slot 9) stands
// at a known pose and field of view, the player manager's damage seam and the sound calls
// recorded, and both random streams seeded.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "player/player_mgr_services.h"
#include "scenegfx/math/ka_math_types.h"
#include "sound/sound_mgr_services.h"
#include "support/vfx/effect_rig.h"

class MlTaskSystem;
class PlixEffect;
class SceneNode;
class KaCamera;

namespace testsupport {

struct DamageCall {
    int32_t player;
    int32_t attacker;
    int32_t source;
    int32_t damage;
    float position[2];
};

class RecordingDamage : public PlayerMgrQueries {
public:
    RecordingDamage() { PlayerMgr_SetQueries(this); }
    ~RecordingDamage() override { PlayerMgr_SetQueries(nullptr); }
    int32_t IsPlaying(int32_t, int32_t) override { return 1; }
    int32_t GetPlayingSide(int32_t, int32_t) override { return 2; }
    int32_t DamagePlayer(int32_t player, int32_t attacker, int32_t source, int32_t damage, int32_t,
                         const float position[4], int32_t, float) override {
        calls.push_back(DamageCall{player, attacker, source, damage, {position[0], position[1]}});
        return 1;
    }
    std::vector<DamageCall> calls;
};

class RecordingSounds : public SoundMgrCalls {
public:
    RecordingSounds() { SoundMgr_SetCalls(this); }
    ~RecordingSounds() override { SoundMgr_SetCalls(nullptr); }
    int32_t GetReservedSEPort(int32_t) override { return -1; }
    void PlaySEOnPort(int32_t, int32_t sound, float volume) override { plays.emplace_back(sound, volume); }
    void PlayEntrySE() override {}
    int32_t Count(int32_t sound) const;
    std::vector<std::pair<int32_t, float>> plays;
};

// The live effects on the children of a node (dead nodes skipped).
std::vector<PlixEffect*> EffectsUnder(::SceneNode* parent);

// Frames the effect data sets of the rig play before they finish.
inline constexpr float kWeaponRigEffectLife = 1000.0f;

class WeaponRig {
public:
    // The game camera at `eye` looking down -z, field of view 60 degrees, aspect 16:9. The common
    // bank also holds finishing sets at `moreEffects`.
    explicit WeaponRig(const KaVector& eye = KaVector{0.0f, 0.0f, 0.0f, 1.0f},
                       const std::vector<int32_t>& moreEffects = {});
    ~WeaponRig();

    // Sets Lua globals ("NAME = value ...").
    void Script(const char* text);
    void Seed(uint32_t seed);
    void Frame() { m_Effects.Frame(); }
    void Frames(int32_t count) { m_Effects.Frames(count); }
    void SetDelta(float frames) { m_Effects.SetDelta(frames); }
    // Turns the game camera to look from `eye` at `target`.
    void PoseCamera(const KaVector& eye, const KaVector& target);

    EffectRig& Effects() { return m_Effects; }
    KaCamera* Camera() const;
    RecordingDamage damage;
    RecordingSounds sounds;

private:
    EffectRig m_Effects;
    std::unique_ptr<MlTaskSystem> m_CameraTasks;
};

}  // namespace testsupport
