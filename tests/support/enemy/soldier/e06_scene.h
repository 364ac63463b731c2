// A scene for the E06 soldier form: the soldier scene's pieces (physics world, weapon rig with the
// game camera at (0, 0, 10) looking down -z, the player side, achievement events, the game
// manager's stage and scene) holding a real E06 created through the factory. Bank 20 holds a
// many-node cube as model 0, a cube as model 1 (the separate head) and translation motions under
// the indices the form names; the common bank holds the eye, blast and laser-sight effects.
#pragma once

#include <cstdint>
#include <vector>

#include "scene/node/scene_node.h"
#include "support/enemy/humanoid_scene.h"
#include "support/enemy/soldier/soldier_scene.h"
#include "support/enemy/weapon_rig.h"
#include "support/game/fake_managers.h"
#include "support/physics/world_rig.h"

class Enemy;
class EnemyForm_E06;
class KaMotion;
class SceneNode;

namespace testsupport {

inline constexpr int32_t kE06SceneNodes = 40;
// The motion whose node 7 (a foot) descends at 30 units a second.
inline constexpr int32_t kE06FootDownMotion = 44;

// Every motion the form names, 20 frames long, moving node 2 by 1 along x, except the foot-down
// motion 44 (node 7 down by 10 along y).
std::vector<SoldierMotion> E06Motions();
// A motion of bank 20; null when absent.
KaMotion* E06MotionAt(int32_t index);

class E06Scene {
public:
    // Sets the keys the form reads, loads the placeholder's cube (bank 0) and bank 20 with
    // `motions`, then creates the E06 at `at` turned by `turn` with `specialId` (HP 100 of 100,
    // registered as id 1) and runs one frame.
    explicit E06Scene(const std::vector<SoldierMotion>& motions = E06Motions(),
                      const KaVector& at = KaVector{0.0f, 0.0f, 0.0f, 1.0f},
                      const SceneNodeRotation& turn = SceneNodeRotation{}, int32_t specialId = -1);
    ~E06Scene();
    E06Scene(const E06Scene&) = delete;
    E06Scene& operator=(const E06Scene&) = delete;

    // One rig frame and one physics step.
    void Frame();
    void Frames(int32_t count) {
        for (int32_t i = 0; i < count; ++i) Frame();
    }
    void Script(const char* text) { rig.Script(text); }
    // The placeholder's node (the one the scripted moves carry).
    ::SceneNode* Placeholder() const;

    WorldRig world;
    WeaponRig rig{KaVector{0.0f, 0.0f, 10.0f, 1.0f}, {97, 232, 308}};
    HumanoidPlayerSide side;
    AchievementEvents events;
    FakeGameMgr game;
    RecordingItems items;
    Enemy* enemy = nullptr;
    EnemyForm_E06* form = nullptr;
};

}  // namespace testsupport
