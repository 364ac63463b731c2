// A bench for the E05 soldier: the form bench (physics world, weapon rig with the game camera at
// (0, 0, 10) looking down -z, the player side, the game clock) with bank 19 holding a 40-node
// cube model and translation motions, the E05's tuning and difficulty tables as Lua, the common
// effects it spawns, and an optional ground from a polygon collision file.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "enemy/soldier/e05_form.h"
#include "support/enemy/soldier/ex_params.h"
#include "support/enemy/form_bench.h"

class SceneNode;

namespace testsupport {

inline constexpr uint32_t kE05GroundGroup = 0x00808000u;
// Ground attributes in the ground group whose surface kind (bits 4..7) is 3 (ordinary dust), 5
// (phase dust) and 2 (no E05 dust).
inline constexpr uint32_t kE05DustGround = 0x00800030u;
inline constexpr uint32_t kE05SnowGround = 0x00800050u;
inline constexpr uint32_t kE05BareGround = 0x00800020u;

// A motion of bank 19: moved node, length, distance and axis.
struct E05Motion {
    int32_t node = 2;
    float length = 20.0f;
    float distance = 1.0f;
    int32_t axis = 0;
};

struct E05BenchOptions {
    // Motions by index; every other index the form names gets a 20-frame motion of node 2.
    std::map<int32_t, E05Motion> motions;
    // Extra Lua run after the defaults (a second assignment wins).
    std::string script;
    // Built in place of the factory's form when set.
    EnemyFormFactory::Constructor constructor = nullptr;
    // Further banks (a reference path, for instance).
    std::vector<FormBenchBank> banks;
    // Keys of the enemy's own path motion (bank 0); none: the bench's straight run along z.
    std::vector<PathKey> path;
};

// Bank 19 as the bench loads it.
FormBenchBank E05Bank(const std::map<int32_t, E05Motion>& motions);

// The E05 defaults: dust distance 50, colour countdown 5, attacking motion speed 1, damage ignored
// 30 frames after a strike, defence coefficient 2.5, hurt interval 20 and hurt motion speed 1.5,
// AtkTiming 120 and Pow 7.9, and EnemyIgnoreDamage recording its value in IGNORED.
extern const char* const kE05Tuning;

class E05Bench {
public:
    explicit E05Bench(const E05BenchOptions& options = {});

    EnemyForm_E05* Form() const { return dynamic_cast<EnemyForm_E05*>(bench.form); }
    void Frame() { bench.Frame(); }
    void Frames(int32_t count) { bench.Frames(count); }
    // Sets EX_PARAM1.. and EX_PARAM_NUM and calls the procedure.
    void Proc(int32_t proc, const std::vector<double>& values);
    // A triangle-pair ground through the origin, `size` wide, tilted by `slope` (dy / dz), in one
    // attribute group, registered in the world. False when the file did not build a shape.
    bool Ground(uint32_t attribute, float slope = 0.0f, float height = 0.0f, float size = 40.0f);
    ::SceneNode* PlaceNode() const;
    // The enemy's world position.
    D3DXVECTOR3 WorldPosition() const;
    static KaMotion* Motion(int32_t index);

    FormBench bench;
};


}  // namespace testsupport
