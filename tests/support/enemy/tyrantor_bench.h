// The final boss on the form bench: bank 101 (models 0 to 7, model k with 50 + k nodes; motions 8
// to 35, the one at entry e running from 0 to 40 + e), bank 134 of the ice blocks (models with
// 8 + k nodes, burst motions 9, 11 and 13), the shape library, the effects the boss plays and its
// tuning keys, and one enemy of the chosen type (16 the tank, 17 the robot) at the origin.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/enemy/form_bench.h"
#include "support/enemy/vehicle_bench.h"

class EnemyForm_TYRANTOR;
class EnemyForm_TYRANTOR_ROBOT;
class SceneNode;
class SceneObj;

namespace testsupport {

inline constexpr int32_t kTyrantorBenchModelNodes = 50;

std::vector<FormBenchBank> TyrantorBanks();

struct TyrantorBenchOptions {
    int32_t type = 16;
    // Lua text run after the tuning keys, before the enemy is made.
    const char* script = "";
    // Without keys: 1000 units along +z in 1000 frames.
    std::vector<PathKey> path;
    // Both 0: no floor.
    uint32_t floorAttributes[2] = {0, 0};
};

class TyrantorBench {
    // Read by the bench's constructor, so it comes first.
    std::string m_Script;

public:
    explicit TyrantorBench(const TyrantorBenchOptions& options = {});
    ~TyrantorBench();

    void Frame() { bench.Frame(); }
    void Frames(int32_t count) { bench.Frames(count); }
    void Script(const char* text) { bench.rig.Script(text); }
    EnemyForm_TYRANTOR* Tank() const;
    EnemyForm_TYRANTOR_ROBOT* Robot() const;
    // A further enemy outside the scene (its form updates only when called); the bench removes it
    // at its end.
    Enemy* Create(int32_t id, int32_t type);
    // Removes an enemy made by Create at once (its form is destroyed).
    void Destroy(Enemy* enemy);

    ShapeLibraryScope shapes;
    FormBench bench;

private:
    std::vector<Enemy*> m_Extra;
};

// Every live scene object below a node (depth first) that the predicate accepts.
std::vector<SceneObj*> ObjectsBelow(::SceneNode* node, const std::function<bool(SceneObj*)>& accept);

}  // namespace testsupport
