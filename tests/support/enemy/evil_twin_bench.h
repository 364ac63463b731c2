// A bench for the evil Valorin and evil Zephyrkin forms on the form bench: bank 145 (a 55-node
// robot at entry 7, a 55-node decoy look at 0, a 3-node launcher at 9 and hurt motions 10 to 12 of
// lengths 20, 21 and 22) and bank 146 (a 46-node robot at 0), the effects the forms play, and one
// enemy of the chosen type at the origin. The players' shock wave runs.
#pragma once

#include <cstdint>
#include <vector>

#include "support/enemy/form_bench.h"
#include "support/vfx/shock_wave_switch.h"

namespace testsupport {

inline constexpr int32_t kEvilTwinRobotNodes = 55;
inline constexpr int32_t kEvilValorinNodes = 46;

// Length of hurt motion `index` (10 to 12) of bank 145.
inline float EvilTwinHurtMotionLength(int32_t index) {
    return 10.0f + static_cast<float>(index);
}

struct EvilTwinBenchOptions {
    int32_t type = 24;
    float hitPoints = 1000.0f;
    // Lua text run before the enemy is made.
    const char* script = "";
};

class EvilTwinBench {
public:
    explicit EvilTwinBench(const EvilTwinBenchOptions& options);
    ~EvilTwinBench();
    EvilTwinBench(const EvilTwinBench&) = delete;
    EvilTwinBench& operator=(const EvilTwinBench&) = delete;

    void Frame() { bench.Frame(); }
    void Frames(int32_t count) { bench.Frames(count); }
    void Script(const char* text) { bench.rig.Script(text); }
    int32_t Sounds(int32_t cue) { return bench.rig.sounds.Count(cue); }
    void ClearSounds() { bench.rig.sounds.plays.clear(); }

    FormBench bench;
    Enemy* enemy = nullptr;
    EnemyForm* form = nullptr;

    // The players' shock wave, running while the bench lives; its mark-broken value shows
    // whether a wave opened it.
    ShockWaveSwitch shockWave;
    int32_t ShockWaveOpened() const { return shockWave.Wave() != nullptr ? shockWave.Wave()->GetMarkBroken() : -1; }

private:
    static FormBenchOptions Options(const EvilTwinBenchOptions& options);
};

}  // namespace testsupport
