// A bench for any enemy form family: what the humanoid scene composes (a physics world with
// optional stage-floor ground, the weapon rig with the common effects, the player side, the
// achievement events, the game manager's clock, the item hand-overs, seeded random streams and
// the game camera posed at (0, 0, 10) looking down -z), plus banks written for the form: bank 0
// holds the placeholder model and a path motion with chosen node-0 keys, the form bank a model of
// chosen node count and translation motions of chosen lengths. One enemy of the form's type
// stands at the origin with the chosen hit points; game-speed and real clocks step by hand.
#pragma once

#include <cstdint>
#include <vector>

#include "enemy/enemy_form_factory.h"
#include "enemy/shot_record.h"
#include "support/enemy/humanoid_scene.h"

class Enemy;
class EnemyForm;
class KaMotion;
enum E_RAYCAST_TYPE : int32_t;

namespace testsupport {

// The bank of the form's model (entry 0) and motions (entries 1 and on).
inline constexpr int32_t kFormBenchBank = 7;
inline constexpr int32_t kFormBenchPathBank = 0;
inline constexpr int32_t kFormBenchPathEntry = 1;

// One key of a node-0 path motion: translation and three 16-bit angles (x, y, z), linear.
struct PathKey {
    int16_t frame;
    float position[3];
    int16_t angles[3];
};
// A clamped node motion ("XZMO") of node 0 over the keys' frames (at least two keys).
std::vector<uint8_t> MakePathMotion(const std::vector<PathKey>& keys);

// A further bank loaded before the enemy is made: its entries, each a tagged payload. One of the
// form bank's number takes the place of the bench's own.
struct FormBenchBank {
    int32_t bank;
    std::vector<std::vector<uint8_t>> entries;
};

struct FormBenchOptions {
    int32_t type = 0;
    // Put into the factory for the type while the bench lives; null keeps what is registered.
    EnemyFormFactory::Constructor constructor = nullptr;
    int32_t enemyId = 1;
    int32_t modelNodes = 3;
    std::vector<float> motionLengths;
    // Without keys the path motion is a straight run along z.
    std::vector<PathKey> path;
    // Both 0: no floor.
    uint32_t floorAttributes[2] = {0, 0};
    std::vector<int32_t> extraEffects;
    float hitPoints = 100.0f;
    std::vector<FormBenchBank> banks;
    // Lua text run before the enemy is made.
    const char* script = "";
};

class FormBench {
public:
    explicit FormBench(const FormBenchOptions& options);
    ~FormBench();
    FormBench(const FormBench&) = delete;
    FormBench& operator=(const FormBench&) = delete;

    // One rig frame, one physics step and one frame of game time.
    void Frame();
    void Frames(int32_t count);
    // Sets the real-time frame delta; game time advances by its own count.
    void SetDelta(float frames) { rig.SetDelta(frames); }
    void AdvanceGameTime(uint64_t frames) { game.frames += frames; }
    // A ray from z = 10 along -z through (x, y) whose hit goes to the hit body's listeners.
    bool Fire(float x, float y, const ShotRecord& shot, E_RAYCAST_TYPE type);
    // The first hit of that ray, without delivering it.
    bool Probe(float x, float y, Contact* hit);
    // Starts the bank-0 path motion on the enemy.
    void StartPath();

    static KaMotion* PathMotion();
    static KaMotion* FormMotion(int32_t index);

    WorldRig world;
    WeaponRig rig;
    HumanoidPlayerSide side;
    AchievementEvents events;
    FakeGameMgr game;
    RecordingItems items;
    Enemy* enemy = nullptr;
    EnemyForm* form = nullptr;

private:
    int32_t m_Type;
    bool m_Registered = false;
};

// A shot of the player with the damage (ordinary mode, along -z).
ShotRecord BenchShot(int32_t player, float damage);

}  // namespace testsupport
