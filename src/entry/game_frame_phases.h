// An optional observer of the game frame's phases, for measuring what each one costs. None is
// installed by the game: the frame then only tests one pointer per phase.
#pragma once

#include <cstdint>

// In the order a game frame runs them. Submit is the render channels' flush with the 2D layers,
// the sprite layers and the movie server between its two calls: where the queued draws reach the
// device.
enum class GameFramePhase : uint8_t { Script, Pre, Main, Draw, Submit, Post, CleanUp };
inline constexpr int32_t kGameFramePhaseCount = 7;

const char* GameFramePhase_Name(GameFramePhase phase);

class GameFramePhaseObserver {
public:
    virtual ~GameFramePhaseObserver() = default;
    virtual void PhaseBegin(GameFramePhase phase) = 0;
    virtual void PhaseEnd(GameFramePhase phase) = 0;
};

// The observer the frame reports to (null: none). The caller keeps it alive while installed.
void SetGameFramePhaseObserver(GameFramePhaseObserver* observer);
GameFramePhaseObserver* GetGameFramePhaseObserver();
