// The game's program run in the benchmark's process over the stage replay: it plays up to a
// stretch of frames, optionally puts a number of common-form enemies on screen just before it,
// and over the stretch adds up each frame's thread CPU time by phase (the game frame's phases
// through the phase observer, the frame end with its present around it) and the device's calls.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "entry/game_frame_phases.h"
#include "entry/my_app.h"

namespace framecost {

// Where the measured time of a frame went: the game frame's phases, the frame end (the scene
// layer's frame end, end scene and present), and everything else of the frame (input, servers,
// the pump, frame begin).
struct FrameCost {
    std::array<double, kGameFramePhaseCount> phaseSeconds{};
    double frameEndSeconds = 0.0;
    double frameSeconds = 0.0;
    std::vector<double> eachFrameSeconds;  // a frame held up by other work shows in the mean only
    uint64_t frames = 0;
    uint64_t draws = 0;
    uint64_t deviceCalls = 0;
    uint64_t stateChanges = 0;
    uint64_t glCalls = 0;
    uint64_t enemiesLive = 0;  // at the stretch's last frame
    int32_t enemiesMade = 0;
};

// The frame after the stretch, recorded on GL and replayed directly: its calls as the device made
// them, and the CPU time of calling again its replayable ones (its drawing work without the state
// calls that repeat a value).
struct RawReplay {
    uint64_t calls = 0;
    uint64_t repeats = 0;
    uint64_t replayed = 0;
    uint64_t draws = 0;
    uint64_t replays = 0;
    double seconds = 0.0;  // of all replays
};

struct StretchPlan {
    uint64_t firstFrame = 0;  // frames counted from the first one the program runs
    uint64_t frameCount = 0;
    int32_t enemies = 0;        // common-form enemies made a few frames before the stretch
    bool countGlCalls = false;  // and record the frame after the stretch for the raw replay
    bool printProfile = false;  // one line per frame on standard error, for choosing the stretch
};

class FrameCostApp : public MyApp, private GameFramePhaseObserver {
public:
    FrameCostApp(const char* title, int32_t width, int32_t height, int32_t argc, char** argv,
                 const StretchPlan& plan);
    ~FrameCostApp() override;

    int32_t BeginFrame() override;
    int32_t UpdateAndDraw() override;
    int32_t EndFrame() override;

    const FrameCost& Cost() const { return m_Cost; }
    const RawReplay& Replay() const { return m_Replay; }
    uint64_t FramesRun() const { return m_Frame; }

private:
    void PhaseBegin(GameFramePhase phase) override;
    void PhaseEnd(GameFramePhase phase) override;
    bool Measuring() const;
    bool RecordsRawFrame() const;
    void ReplayRawFrame();
    void MakeEnemies();

    StretchPlan m_Plan;
    FrameCost m_Cost;
    RawReplay m_Replay;
    uint64_t m_Frame = 0;
    double m_FrameStart = 0.0;
    double m_PhaseStart = 0.0;
    std::array<double, kGameFramePhaseCount> m_FramePhases{};
    bool m_CreditGiven = false;
    bool m_GlCounted = false;
};

}  // namespace framecost
