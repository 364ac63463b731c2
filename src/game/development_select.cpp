/*
 * Offers a grid of stages and scenes and turns a shot into a pick. Drawing and hit testing share
 * the same cell sizes, so the lines on the screen match the cells that are tested. A shot position
 * is scaled from the 0 to 1 range to the layout before the test.
 */
#include "game/development_select.h"

#include <cstdio>

#include "cabinet/gun/gun_mgr.h"
#include "game/debug_draw_2d.h"
#include "render/render_channel_services.h"

namespace {

constexpr int32_t kDevLayoutWidth = 1280;
constexpr int32_t kDevLayoutHeight = 720;
// 1280 / 4 gives columns of 320 and 720 / 8 rows of 90, both without remainder, so the cells fill
// the layout.
constexpr int32_t kDevColumnWidth = kDevLayoutWidth / kDevelopmentStageCount;
constexpr int32_t kDevRowHeight = kDevLayoutHeight / kDevelopmentSceneCount;
constexpr uint32_t kDevGridColour = 0xFFFFFF00;

}  // namespace

bool DevelopmentSelect_HitTest(float x, float y, DevelopmentPick* out) {
    // Written as a negated condition so that a NaN coordinate is refused too; out is then left
    // untouched.
    if (!(x >= 0.0f && x < kDevLayoutWidth && y >= 0.0f && y < kDevLayoutHeight)) return false;
    // Example: the point (700, 100) gives stage 700 / 320 = 2 and scene 100 / 90 = 1, the cell
    // labelled "3-1".
    out->stage = static_cast<int32_t>(x) / kDevColumnWidth;
    out->scene = static_cast<int32_t>(y) / kDevRowHeight;
    return out->stage < kDevelopmentStageCount && out->scene < kDevelopmentSceneCount;
}

void DevelopmentSelect_Draw() {
    if (!RenderChannel_IsReady(kDevelopmentChannel)) return;
    RenderChannel_Select(kDevelopmentChannel);
    for (int32_t column = 1; column < kDevelopmentStageCount; ++column)
        DrawRectFrame(column * kDevColumnWidth, 0, column * kDevColumnWidth, kDevLayoutHeight, kDevGridColour, 5);
    for (int32_t row = 1; row < kDevelopmentSceneCount; ++row)
        DrawRectFrame(0, row * kDevRowHeight, kDevLayoutWidth, row * kDevRowHeight, kDevGridColour, 1);
    for (int32_t stage = 0; stage < kDevelopmentStageCount; ++stage) {
        for (int32_t scene = 0; scene < kDevelopmentSceneCount; ++scene) {
            char label[8];
            std::snprintf(label, sizeof(label), "%d-%d", stage + 1, scene);
            // Three characters 60 pixels apart, centred in the cell.
            DrawBigText(stage * kDevColumnWidth + kDevColumnWidth / 2 - 90, scene * kDevRowHeight + kDevRowHeight / 2 - 21, label,
                        kDevGridColour);
        }
    }
}

bool DevelopmentSelect_TakeShot(DevelopmentPick* out) {
    for (uint8_t player = 0; player < 2; ++player) {
        if (GunMgr_IsShotPressed(player, 0) == 0) continue;
        // The shot's place on the screen (0 to 1) in the grid's 1280 x 720 layout.
        float x = 0.0f;
        float y = 0.0f;
        GunMgr_GetShotPositionNormalized(&x, &y, player, 0);
        // A shot off the grid does not end the search, so the second player's shot still gets its
        // turn.
        if (DevelopmentSelect_HitTest(x * kDevLayoutWidth, y * kDevLayoutHeight, out)) return true;
    }
    return false;
}
