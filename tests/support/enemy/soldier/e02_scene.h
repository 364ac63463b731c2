// A scene for the motorbike rider: the soldier scene's pieces (physics world, weapon rig with the
// game camera at (0, 0, 10) looking down -z, the player side, achievement events, the game
// manager) holding a real E02 created through the factory on a path motion of its own. Bank 17
// holds a many-node cube model at entry 0 and, for each motion index the form plays, a motion of
// 20 + index frames moving node 2 by 1 along x; the common bank holds the eye trail and the two
// sword effects. Damage to the players is recorded by the rig's RecordingDamage.
#pragma once

#include <cstdint>
#include <vector>

#include "enemy/soldier/e02_form.h"
#include "scene/node/scene_node.h"
#include "support/enemy/form_bench.h"
#include "support/enemy/humanoid_scene.h"
#include "support/enemy/test_humanoid_form.h"
#include "support/enemy/weapon_rig.h"
#include "support/game/fake_managers.h"
#include "support/physics/world_rig.h"

class AttackPathModifier;
class Enemy;
class KaMotion;

namespace testsupport {

// The rider with its inner fields and steps open to the tests.
class E02Probe : public EnemyForm_E02 {
public:
    explicit E02Probe(Enemy* enemy) : EnemyForm_E02(enemy) {}

    using EnemyForm_E02::m_AimAngle;
    using EnemyForm_E02::m_AimEnabled;
    using EnemyForm_E02::m_AimRampIn;
    using EnemyForm_E02::m_AimRampOut;
    using EnemyForm_E02::m_AttackReady;
    using EnemyForm_E02::m_AttackType;
    using EnemyForm_E02::m_FadeTimer;
    using EnemyForm_E02::m_FeignKind;
    using EnemyForm_E02::m_HurtKind;
    using EnemyForm_E02::m_RollStep;
    using EnemyForm_E02::m_SideFlag;
    using EnemyForm_E02::m_SlopeMax;
    using EnemyForm_E02::m_SlopeStartSpeed;
    using EnemyForm_E02::m_SwordTimer;
    using EnemyForm_E02::m_WheelAngle;
};

inline constexpr int32_t kE02SceneModelNodes = 30;

// The motion indices of bank 17 the E02 plays.
std::vector<int32_t> E02MotionIndices();
// Length in frames of the scene's bank-17 motion `index`.
inline float E02SceneMotionLength(int32_t index) {
    return 20.0f + static_cast<float>(index);
}
KaMotion* E02MotionAt(int32_t index);
// A path that runs along -z from (0, 0, `startZ`) over 600 frames by `distance`, turned about
// its forward axis by `bank` radians all the way.
std::vector<PathKey> E02StraightPath(float startZ, float distance, float bank);

// The difficulty table of stage 1 (attack timing 30, power 7.9) and the tuning keys of the rider:
// approach tangents (4, -6) and (-2, -3), drift 0.01 across and 0.02 / 0.05 back (switch at 10
// frames left), exit 20 frames with (3, 5), the jump (height 2, cue 8 frames before arrival, rise
// 0.4, leave 40, exit 15, landing X 1.5), 25 frames of ignored damage, ragdoll after 10 frames
// of the fall, and an EnemyIgnoreDamage that stores its arguments in IGNORED_ID and IGNORED_FRAMES.
extern const char* const kE02Keys;

struct E02SceneOptions {
    std::vector<PathKey> path = E02StraightPath(-20.0f, 30.0f, 0.0f);
    // Lua text run before the enemy is made (after the scene's own keys).
    const char* script = "";
    // The factory makes the probe for type 2 while the scene lives; false keeps the real form.
    bool probe = true;
};

class E02Scene {
public:
    explicit E02Scene(const E02SceneOptions& options = E02SceneOptions{});
    ~E02Scene();
    E02Scene(const E02Scene&) = delete;
    E02Scene& operator=(const E02Scene&) = delete;

    // One rig frame and one physics step.
    void Frame();
    void Frames(int32_t count) {
        for (int32_t i = 0; i < count; ++i) Frame();
    }
    void Script(const char* text) { rig.Script(text); }
    // Sets EX_PARAM1.. and EX_PARAM_NUM.
    void ExParams(const std::vector<double>& values);
    // The camera-space position of the enemy's path point.
    KaVector EnemyInCamera() const;
    // Turns into the knife stance (StartFeignAttack without parameters) and runs frames until the
    // stance is ready; false when it never gets there.
    bool EnterStance();
    // The charge modifier on the form's node, or null.
    AttackPathModifier* FindAttackPath() const;

    WorldRig world;
    HumanoidPlayerSide side;
    WeaponRig rig{KaVector{0.0f, 0.0f, 10.0f, 1.0f}, {296, 372, 373}};
    AchievementEvents events;
    FakeGameMgr game;
    RecordingItems items;
    Enemy* enemy = nullptr;
    EnemyForm_E02* form = nullptr;
    // The form as the probe (null with the real form).
    E02Probe* probe = nullptr;

private:
    bool m_Swapped = false;
};

// A path standing still at camera-space x.
E02SceneOptions E02StandingAt(float x);

// Runs frames until `done` or the bound; true when done.
template <typename F>
bool RunE02SceneUntil(E02Scene& scene, F done, int32_t bound = 300) {
    for (int32_t i = 0; i < bound; ++i) {
        if (done()) return true;
        scene.Frame();
    }
    return done();
}

}  // namespace testsupport
