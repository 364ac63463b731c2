// The game's work in every frame: input, pause and script phase, the task tree's phases, the
// frame steps of the render channels, 2D layers and movies, and the report of slow frames.
#pragma once

#include <cstdint>

class MlTaskSystem;

inline constexpr uint32_t TASK_PHASE_PRE = 0x1;
inline constexpr uint32_t TASK_PHASE_MAIN = 0x2;
inline constexpr uint32_t TASK_PHASE_DRAW = 0x4;
inline constexpr uint32_t TASK_PHASE_POST = 0x8;
inline constexpr uint32_t TASK_PHASE_CLEANUP = 0x10;

// Microseconds of the last game frame and its parts; Render is not measured.
struct GameFrameTimes {
    uint64_t total;
    uint64_t script;
    uint64_t pre;
    uint64_t main;
    uint64_t draw;
    uint64_t render;
    uint64_t post;
    uint64_t cleanUp;
};

// Where the game was at the end of the previous frame, for the slow-frame report.
struct GameFrameSnapshot {
    int32_t inGame;
    int32_t stage;
    int32_t scene;
    char cameraMotion[64];
    float cameraFrame;
    float cameraFrameCount;
};

// GameFrame, then the pump once plus the extra pump count.
void App_Frame();
int32_t GameFrame();
// The phases of the set bits in the order Pre, Main, Draw, Post, CleanUp. The first four calls
// also bring the game up: the third starts the system data, the fourth creates the mode
// controller. Returns 1, also without a task system.
int32_t RunTaskPhases(uint32_t phases);
// 1, or 0 when the task system cannot be made.
int32_t TaskInit();
void TaskTerm();
MlTaskSystem* GetTaskSystem();
int32_t GetRunTaskPhasesCount();  // 0 to 4

// Replaces how TaskInit makes the task system (null: the default).
using TaskSystemFactory = MlTaskSystem* (*)();
void SetTaskSystemFactory(TaskSystemFactory factory);

const GameFrameTimes& GetGameFrameTimes();
const GameFrameSnapshot& GetGameFrameSnapshot();
// Prints the report when the total reaches the threshold (microseconds, compared as a
// sign-extended unsigned value); true when it printed.
bool ReportSlowFrame(const GameFrameTimes& times, int32_t thresholdUs, const GameFrameSnapshot& snapshot);
// The snapshot of the game as it is now.
GameFrameSnapshot TakeGameFrameSnapshot();
