// The development pick of state 1: the stages as four columns of the 1280 x 720 layout and their
// scenes as rows, drawn on the debug layer and chosen with a shot.
#pragma once

#include <cstdint>

inline constexpr int32_t kDevelopmentStageCount = 4;
inline constexpr int32_t kDevelopmentSceneCount = 8;
inline constexpr int32_t kDevelopmentChannel = 68;

struct DevelopmentPick {
    int32_t stage;
    int32_t scene;
};

// The cell under a point of the 1280 x 720 layout; false outside the grid.
bool DevelopmentSelect_HitTest(float x, float y, DevelopmentPick* out);
// The grid's lines and labels ("1-0" to "4-7") on the debug layer when the channel is ready.
void DevelopmentSelect_Draw();
// The pick of the first pressed shot (player 1, then 2) that lands on a cell; false without one.
bool DevelopmentSelect_TakeShot(DevelopmentPick* out);
