// A bench for the boss forms on the form bench: the desert boss's bank 96 (a 102-node model at
// entry 0 and translation motions 1 to 8 of lengths 10 x index on node 1), the mothership's bank
// 100 and the tower's bank 102 (models 0 to 3, motions 4 and 5 of lengths 40 and 50) and the
// effects the bosses play, with one enemy of the chosen type at the origin under the scene root.
#pragma once

#include <cstdint>
#include <vector>

#include "support/enemy/form_bench.h"

namespace testsupport {

inline constexpr int32_t kBossDesertBank = 96;
inline constexpr int32_t kBossDesertNodes = 102;
inline constexpr int32_t kBossMotherShipBank = 100;
inline constexpr int32_t kBossTowerBank = 102;

struct BossBenchOptions {
    int32_t type = 18;
    float hitPoints = 1000.0f;
    // Lua text run before the enemy is made (tuning globals).
    const char* script = "";
    // Further node motions ("XZMO" images) of bank 96 after its eight (entry 9 on).
    std::vector<std::vector<uint8_t>> desertExtras;
    // Without it the cannons' charge effect (common effect 420) has no data and ends at once.
    bool chargeEffect = true;
};

class BossBench {
public:
    explicit BossBench(const BossBenchOptions& options);
    ~BossBench();
    BossBench(const BossBench&) = delete;
    BossBench& operator=(const BossBench&) = delete;

    void Frame() { bench.Frame(); }
    void Frames(int32_t count) { bench.Frames(count); }
    void Script(const char* text) { bench.rig.Script(text); }
    // A further enemy of a type on a node of its own (no parent); Destroy removes it at once.
    static Enemy* Create(int32_t id, int32_t type);
    static void Destroy(Enemy* enemy);

    FormBench bench;
    Enemy* enemy = nullptr;
    EnemyForm* form = nullptr;
};

}  // namespace testsupport
