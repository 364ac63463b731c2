// A bench for the named robot forms on the form bench: the banks of the Tuskfang (144: a 78-node
// model at entry 2 and injury motions 3 to 7 of lengths 10 x index), of the evil Cragwheel (147:
// a 47-node model at 7, a 48-node one at 11, hurt motions 16 to 19 of lengths 10 + index) and the
// effects the forms play, with one enemy of the chosen type at the origin under the scene root.
// It also records the shock-wave switch and can run the two game clocks apart.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "player/enemy_hit_services.h"
#include "support/enemy/form_bench.h"
#include "support/script/recording_checker.h"

namespace testsupport {

inline constexpr int32_t kNamedTuskfangNodes = 78;
inline constexpr int32_t kNamedCragwheelNodesA = 47;
inline constexpr int32_t kNamedCragwheelNodesB = 48;

struct NamedBenchOptions {
    int32_t type = 23;
    float hitPoints = 1000.0f;
    // Lua text run before the enemy is made (EX_PARAM globals, tuning).
    const char* script = "";
    bool loadCragwheelBank = true;
};

// The checking mode's clocks, set by hand: game-speed and real time apart.
class SplitClocks : public RecordingChecker {
public:
    SplitClocks();
    ~SplitClocks() override;
    double GetGameTime() override { return gameTime; }
    double GetRealTime() override { return realTime; }
    double gameTime = 0.0;
    double realTime = 0.0;
};

class NamedBench {
public:
    explicit NamedBench(const NamedBenchOptions& options);
    ~NamedBench();
    NamedBench(const NamedBench&) = delete;
    NamedBench& operator=(const NamedBench&) = delete;

    void Frame() { bench.Frame(); }
    void Frames(int32_t count) { bench.Frames(count); }
    void Script(const char* text) { bench.rig.Script(text); }
    // A further enemy of a type under the scene root (the caller removes it with Destroy).
    Enemy* Create(int32_t id, int32_t type);
    // Removes an enemy made by Create at once (its form is destroyed).
    static void Destroy(Enemy* enemy);

    FormBench bench;
    Enemy* enemy = nullptr;
    EnemyForm* form = nullptr;

    struct ShockWaveRecorder : public EnemyHitHandler {
        void ShockWaveSetAvailable(int32_t value) { values.push_back(value); }
        std::vector<int32_t> values;
    };
    ShockWaveRecorder shockWave;
};

}  // namespace testsupport
