// A scene for the E08 aircraft robot: the soldier scene's pieces (physics world, weapon rig with
// the game camera at (0, 0, 10) looking down -z, the player side, achievement events, the game
// manager's stage and scene) holding a real E08 made by the factory. Bank 22 holds a 12-node cube
// model at item 0, an 11-node one at item 3 (so the two can be told apart) and translation
// motions under chosen items; the common bank holds the flames, the blast and the sparks.
#pragma once

#include <cstdint>
#include <vector>

#include "scenegfx/math/ka_math_types.h"
#include "support/enemy/humanoid_scene.h"
#include "support/enemy/soldier/soldier_scene.h"
#include "support/enemy/test_humanoid_form.h"
#include "support/enemy/weapon_rig.h"
#include "support/game/fake_managers.h"
#include "support/physics/world_rig.h"

class Enemy;
class EnemyForm_E08;
class KaMotion;

namespace testsupport {

inline constexpr int32_t kE08SceneModelNodes = 12;
inline constexpr int32_t kE08SceneStage4ModelNodes = 11;

// The reaction, idle, attack and die motions (each 20 + item / 10 frames, node 2 along x; the die
// motion 53 lasts 40 frames).
std::vector<SoldierMotion> DefaultE08Motions();
// The common effects the E08 plays: the two flames, the blast and the three sparks.
std::vector<int32_t> E08CommonEffects();
KaMotion* E08MotionAt(int32_t item);

struct E08SceneOptions {
    int32_t stage = 0;
    int32_t scene = 0;
    int32_t enemyId = 1;
    KaVector at{0.0f, 0.0f, 0.0f, 1.0f};
    std::vector<SoldierMotion> motions = DefaultE08Motions();
    // Lua globals set before the E08 is made (after the defaults).
    const char* script = "";
};

class E08Scene {
public:
    // Sets the E08 keys (rotate-to-camera 30 frames, feign sound on, explode radius 12, crash speed
    // 1, 20 crash frames, falls -3 in camera and -5 in world, the blast light and ripple keys, no
    // extra parameters), loads the banks, seeds both random streams with 7, then creates the E08
    // (HP 100 of 100, registered with the enemy manager) and runs one frame.
    explicit E08Scene(const E08SceneOptions& options = E08SceneOptions{});
    ~E08Scene();
    E08Scene(const E08Scene&) = delete;
    E08Scene& operator=(const E08Scene&) = delete;

    // One rig frame and one physics step.
    void Frame();
    void Frames(int32_t count) {
        for (int32_t i = 0; i < count; ++i) Frame();
    }
    // Lua globals ("NAME = value ...").
    void Script(const char* text) { rig.Script(text); }
    // Sets EX_PARAM_NUM and EX_PARAM1.. from the values, then calls the procedure.
    void Proc(int32_t proc, const std::vector<double>& values = {});
    // Gives the placeholder a path motion of `length` frames moving its node 1 along x by 4.
    void GivePathMotion(float length);

    WorldRig world;
    WeaponRig rig{KaVector{0.0f, 0.0f, 10.0f, 1.0f}, E08CommonEffects()};
    HumanoidPlayerSide side;
    AchievementEvents events;
    FakeGameMgr game;
    RecordingItems items;
    Enemy* enemy = nullptr;
    EnemyForm_E08* form = nullptr;
};

}  // namespace testsupport
