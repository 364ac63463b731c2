// A bench for the winged robot forms on the form bench: banks 46, 48 and 51 with 74-node flyer
// models and the saw models, bank 48's break pieces, bank 72 with the injured motion at entry 50,
// the Zephyrkin bank 5 (a model and a motion at 1) and the E08 bank 22, the eye, water and
// muzzle effects, and one enemy of the chosen type at the origin under the scene root. A sound
// fake hands out ports and records stops; the shock-wave switch is recorded.
#pragma once

#include <cstdint>
#include <vector>

#include "player/enemy_hit_services.h"
#include "sound/sound_mgr_services.h"
#include "support/enemy/form_bench.h"
#include "support/vfx/shock_wave_switch.h"

namespace testsupport {

inline constexpr int32_t kFlyerBenchNodes = 74;
inline constexpr int32_t kFlyerBenchSawNodes = 3;
inline constexpr int32_t kFlyerBenchE08Nodes = 10;
inline constexpr float kFlyerBenchInjuredLength = 30.0f;

struct FlyerBenchOptions {
    int32_t type = 10;
    float hitPoints = 1000.0f;
    const char* script = "";
};

// The bench's sounds: plays recorded as in the weapon rig, every owner's reserved port 7 and
// every stop recorded.
class FlyerSounds : public SoundMgrCalls {
public:
    FlyerSounds() { SoundMgr_SetCalls(this); }
    ~FlyerSounds() override { SoundMgr_SetCalls(nullptr); }
    int32_t GetReservedSEPort(int32_t) override { return 7; }
    void PlaySEOnPort(int32_t port, int32_t sound, float volume) override { plays.push_back({port, sound, volume}); }
    void PlayEntrySE() override {}
    void StopSEPort(int32_t port) override { stops.push_back(port); }
    // Plays of cues in [first, last].
    int32_t CountIn(int32_t first, int32_t last) const;
    struct Play {
        int32_t port;
        int32_t sound;
        float volume;
    };
    std::vector<Play> plays;
    std::vector<int32_t> stops;
};

class FlyerBench {
public:
    explicit FlyerBench(const FlyerBenchOptions& options);
    ~FlyerBench();
    FlyerBench(const FlyerBench&) = delete;
    FlyerBench& operator=(const FlyerBench&) = delete;

    void Frame() { bench.Frame(); }
    void Frames(int32_t count) { bench.Frames(count); }
    void Script(const char* text) { bench.rig.Script(text); }
    // A further enemy of a type under the scene root; Destroy removes it at once.
    static Enemy* Create(int32_t id, int32_t type);
    static void Destroy(Enemy* enemy);

    FormBench bench;
    FlyerSounds sounds;
    Enemy* enemy = nullptr;
    EnemyForm* form = nullptr;

    // A shock wave a test may stand (Set(true)): defeated marks report to it (its mark-broken flag).
    ShockWaveSwitch shockWave;
    int32_t MarkBroken() const { return shockWave.Wave()->GetMarkBroken(); }
};

}  // namespace testsupport
