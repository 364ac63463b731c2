// The game's program run in the benchmark's process over the stage replay: it plays up to a
// stretch of frames, optionally puts a number of common-form enemies on screen just before it,
// and over the stretch adds up each frame's thread CPU time by phase (the game frame's phases
// through the phase observer, the frame end with its present around it) and the device's calls.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "entry/game_frame_phases.h"
#include "entry/my_app.h"
#include "frame_cost_sweep.h"
#include "platform/d3d9/d3d9_device.h"
#include "platform/d3d9/gl_fragment_frame.h"

namespace framecost {

// Where the measured time of a frame went: the game frame's phases, the frame end (the scene
// layer's frame end, end scene and present), and everything else of the frame (input, servers,
// the pump, frame begin); with the device's and GL's calls made inside each phase.
struct FrameCost {
    std::array<double, kGameFramePhaseCount> phaseSeconds{};
    std::array<uint64_t, kGameFramePhaseCount> phaseDeviceCalls{};
    std::array<uint64_t, kGameFramePhaseCount> phaseGlCalls{};
    // Times the held GL calls were made before the frame end: each makes the driver's work run
    // between the device's again.
    std::array<uint64_t, kGameFramePhaseCount> phaseGlFlushes{};
    std::array<uint64_t, kGameFramePhaseCount> phasePageFaults{};  // the main thread's
    uint64_t frameEndPageFaults = 0;
    double frameEndSeconds = 0.0;
    double frameSeconds = 0.0;
    std::vector<double> eachFrameSeconds;  // a frame held up by other work shows in the mean only
    std::vector<double> eachSubmissionSeconds;  // each frame's submission phase and frame end
    std::array<std::vector<double>, kGameFramePhaseCount> eachPhaseSeconds;
    uint64_t frames = 0;
    uint64_t draws = 0;
    uint64_t pageFaults = 0;  // the main thread's, over the measured frames
    uint64_t deviceCalls = 0;
    uint64_t stateChanges = 0;
    uint64_t glCalls = 0;
    uint64_t glFlushes = 0;
    std::array<uint64_t, static_cast<size_t>(d3d9::Call::Count)> eachCall{};  // device calls by entry point
    uint64_t enemiesLive = 0;  // the fewest at any measured frame
    int32_t enemiesMade = 0;
    // The GL back end's fragment counter's figures of the last measured frame (countFragments).
    std::optional<d3d9::FragmentFrame> fragments;
};

// The stretch's other frames, recorded on GL and each replayed once directly after it: their calls
// as the device made them, and the CPU time of calling again their replayable ones (their drawing
// work without the state calls that repeat a value) and presenting, as the frame ended.
struct RawReplay {
    uint64_t calls = 0;
    uint64_t repeats = 0;
    uint64_t replayed = 0;
    uint64_t draws = 0;
    uint64_t replays = 0;
    double seconds = 0.0;  // of all replays
    uint64_t pageFaults = 0;  // the main thread's, over all replays
    std::vector<double> eachReplaySeconds;
};

// The boot from the program's start to the first frame of the attract mode, with the CPU time of
// the whole process (the software rasteriser's threads included) by part: the shader variants'
// preparation (the boot's Pre phases until it is done), drawing the loading screen (the frames'
// submission and frame end) and the rest (the banks, 2D sets and everything else).
struct BootCost {
    double wallSeconds = 0.0;
    double processSeconds = 0.0;
    double shaderSeconds = 0.0;
    double screenSeconds = 0.0;
    uint64_t frames = 0;
    uint64_t draws = 0;
    bool reachedAttract = false;
};

struct StretchPlan {
    uint64_t firstFrame = 0;  // frames counted from the first one the program runs
    uint64_t frameCount = 0;
    int32_t enemies = 0;        // common-form enemies made a few frames before the stretch
    // Count GL calls, and alternate over twice the stretch: a measured frame, then a recorded one
    // replayed for the raw baseline (recording costs time of its own, so no measured frame records).
    bool countGlCalls = false;
    // Turn the GL back end's fragment counter on and keep the last measured frame's figures.
    bool countFragments = false;
    bool printProfile = false;  // one line per frame on standard error, for choosing the stretch
    // Under callgrind: before each logic phase of every measured frame, write over more memory than
    // the simulated caches hold (outside the phase's and the frame's time), then count the phase
    // alone and dump its counts (see frame_cost_cold.h).
    bool coldCaches = false;
    // A GL case: a device that records calls only (no GL context came up) ends the run.
    bool needsGl = false;
    bool bootOnly = false;  // measure the boot and end the program at the attract mode's first frame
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
    const BootCost& Boot() const { return m_Boot; }
    uint64_t FramesRun() const { return m_Frame; }
    // The device asked for was GL and the one made records calls only.
    bool GlDeviceMissing() const { return m_GlDeviceMissing; }

private:
    void PhaseBegin(GameFramePhase phase) override;
    void PhaseEnd(GameFramePhase phase) override;
    bool InStretch() const;
    bool Measuring() const;
    bool RecordsRawFrame() const;
    void ReplayRawFrame();
    void MakeEnemies();
    int32_t MeasuredUpdateAndDraw();
    bool ColdPhase(GameFramePhase phase) const;
    void FlushCaches();

    void NoteBootFrame(double processEnd);
    void CountFragments();
    void KeepFragments();

    StretchPlan m_Plan;
    FrameCost m_Cost;
    BootCost m_Boot;
    double m_BootWallStart = 0.0;
    double m_BootProcessStart = 0.0;
    double m_PhaseProcessStart = 0.0;
    bool m_BootShadersPending = false;
    RawReplay m_Replay;
    uint64_t m_Frame = 0;
    double m_FrameStart = 0.0;
    uint64_t m_FramePageFaultsStart = 0;
    double m_PhaseStart = 0.0;
    std::array<double, kGameFramePhaseCount> m_FramePhases{};
    std::array<uint64_t, kGameFramePhaseCount> m_FramePhaseDeviceCalls{};
    std::array<uint64_t, kGameFramePhaseCount> m_FramePhaseGlCalls{};
    std::array<uint64_t, kGameFramePhaseCount> m_FramePhaseGlFlushes{};
    uint64_t m_FrameGlFlushesStart = 0;
    uint64_t m_PhaseGlFlushesStart = 0;
    std::array<uint64_t, kGameFramePhaseCount> m_FramePhasePageFaults{};
    uint64_t m_PhaseDeviceCallsStart = 0;
    uint64_t m_PhaseGlCallsStart = 0;
    uint64_t m_PhasePageFaultsStart = 0;
    double m_FlushSeconds = 0.0;  // of this frame, left out of its time
    double m_FrameSweepStart = 0.0;
    double m_PhaseSweepStart = 0.0;
    std::unique_ptr<DataSweep> m_DataFlush;
    bool m_GlDeviceMissing = false;
    bool m_CreditGiven = false;
    bool m_GlCounted = false;
    bool m_FragmentsCounted = false;
};

}  // namespace framecost
