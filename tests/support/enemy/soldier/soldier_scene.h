// A scene for the soldier forms: the humanoid scene's pieces (physics world, weapon rig with the
// game camera at (0, 0, 10) looking down -z, the player side, achievement events, the game
// manager's stage and scene) holding a real soldier created through the factory. The soldier
// banks hold a many-node cube model at entry 0 and translation motions under chosen indices of
// the motion bank; the common bank holds the effects the soldiers mount and spawn.
#pragma once

#include <cstdint>
#include <vector>

#include "scene/node/scene_node.h"
#include "support/enemy/humanoid_scene.h"
#include "support/enemy/test_humanoid_form.h"
#include "support/enemy/weapon_rig.h"
#include "support/game/fake_managers.h"
#include "support/physics/world_rig.h"

class Enemy;
class EnemyForm_E01;
class KaMotion;

namespace testsupport {

inline constexpr int32_t kSoldierModelNodes = 30;

// Bank index, moved node, length in frames, distance and axis (0 x, 1 y, 2 z).
struct SoldierMotion {
    int32_t index;
    int32_t node;
    float length;
    float distance;
    int32_t axis;
};

// The moving, transform, attack and fragment motions of the poses the tests use, each with a
// length of its own (20 + index / 10 frames) and node 2 moving along x (the root stays, so the
// enemy's velocity is the tests' own).
std::vector<SoldierMotion> DefaultSoldierMotions();
// The defaults with the attack, hurt, landing, special and falling-down motions the behaviour
// plays (each 20 + index / 10 frames), a transform-in (185) of 100 frames and the special 17
// (40 frames) moving the root node 1 by 2 along x.
std::vector<SoldierMotion> BehaviourSoldierMotions();
// The common effects of the soldiers (eyes, blasts, the laser-sight chest effect, scars and foot dust).
std::vector<int32_t> SoldierCommonEffects();
// A motion of the motion bank; null when absent.
KaMotion* SoldierMotionAt(int32_t index);

class SoldierScene {
public:
    // Resets the motion pickers, sets the soldier keys the construction reads (hurt cool-down base 12,
    // ragdoll mass 3 and threshold 400, gun cool-down 45, no extra parameters), loads the placeholder's cube
    // (bank 0) and the soldier banks with `motions` (the model also at motion-bank entry 1, the head), then creates the soldier of `type` at `at` turned by
    // `turn` (HP 100 of 100, registered with the enemy manager as id 1) and runs one frame. A
    // `model` image (a model container) takes the cube's place as the soldier's model.
    explicit SoldierScene(int32_t type = 1,
                          const std::vector<SoldierMotion>& motions = DefaultSoldierMotions(),
                          const KaVector& at = KaVector{0.0f, 0.0f, 0.0f, 1.0f},
                          const SceneNodeRotation& turn = SceneNodeRotation{},
                          const std::vector<uint8_t>& model = {});
    ~SoldierScene();
    SoldierScene(const SoldierScene&) = delete;
    SoldierScene& operator=(const SoldierScene&) = delete;

    // One rig frame and one physics step.
    void Frame();
    // The enemy moves at `speed` along x (0: stands).
    void SetSpeed(float speed);
    // Lua globals ("NAME = value ...").
    void Script(const char* text) { rig.Script(text); }

    WorldRig world;
    WeaponRig rig{KaVector{0.0f, 0.0f, 10.0f, 1.0f}, SoldierCommonEffects()};
    HumanoidPlayerSide side;
    AchievementEvents events;
    FakeGameMgr game;
    RecordingItems items;
    Enemy* enemy = nullptr;
    EnemyForm_E01* form = nullptr;
};

}  // namespace testsupport
