/*
 * Paints the checker's screen on each Draw call: the stage part menu while the state is MENU, a
 * column of progress text in the other states. The menu is computed afresh from m_Stages in the
 * 1280 x 720 layout that HitTest works in, so a change to the cell geometry here has to be matched
 * there. Once the script is running, the progress text also calls into Lua for the current script
 * line.
 */
#include <cstdio>
#include <cstring>

#include "app/frame_timer.h"
#include "game/debug_draw_2d.h"
#include "game/game_mgr_services.h"
#include "render/render_channel_services.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/camera/camera_index.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/font/ka_debug_text.h"
#include "script/check/check_stage_script_checker.h"
#include "script/check/check_stage_script_report.h"

namespace {

constexpr uint32_t kMenuColour = 0xFFFFFF00;
constexpr uint32_t kDisabledColour = 0xFF3F3F00;
constexpr int32_t kProgressX = 960;
constexpr int32_t kProgressTop = 248;
constexpr int32_t kProgressStep = 8;

}  // namespace

// An environment that belongs to no channel is set directly. Null that matches no channel leaves
// the current environment as it was.
void SetCurrentDrawEnv(KaEnv* env) {
    // Selecting the channel makes its environment current together with its light set.
    const int32_t channel = RenderChannel_FindIndex(env);
    if (channel >= 0)
        RenderChannel_Select(channel);
    else if (env != nullptr)
        KaSetCurrentEnv(env);
}

void CheckStageScriptMgr::Draw() {
    if (m_State == CHECK_STAGE_SCRIPT_STATE_MENU)
        DrawMenu();
    else
        DrawProgress();
}

void CheckStageScriptMgr::DrawMenu() {
    if (!RenderChannel_IsReady(CHECK_STAGE_SCRIPT_MENU_CHANNEL)) return;
    SetCurrentDrawEnv(RenderChannel_GetEnv(CHECK_STAGE_SCRIPT_MENU_CHANNEL));
    const int32_t columns = CHECK_STAGE_SCRIPT_STAGE_COUNT;
    for (int32_t c = 0; c < columns; ++c) {
        const int32_t width = CHECK_STAGE_SCRIPT_LAYOUT_WIDTH / columns;
        // Both edges are multiplied before dividing, so rounding does not add up: the columns span
        // 0 to 426, 426 to 853 and 853 to 1280, while three truncated widths of 426 would end at
        // 1278.
        const int32_t left = (c * CHECK_STAGE_SCRIPT_LAYOUT_WIDTH) / columns;
        const int32_t right = (c * CHECK_STAGE_SCRIPT_LAYOUT_WIDTH + CHECK_STAGE_SCRIPT_LAYOUT_WIDTH) / columns;
        const int32_t parts = static_cast<int32_t>(m_Stages[c].size());
        const int32_t height = RowHeight(parts);
        // Lines lie only between rows, so a column with one part or none gets no line.
        for (int32_t j = 1; j < parts; ++j) DrawRectFrame(left, j * height, right, j * height, kMenuColour, 1);
        if (c >= 1) DrawRectFrame(left, 0, left, CHECK_STAGE_SCRIPT_LAYOUT_HEIGHT, kMenuColour, 5);
        for (int32_t j = 0; j < parts; ++j) {
            const StagePartEntry& entry = m_Stages[c][static_cast<size_t>(j)];
            // A name may fill all 8 bytes without a terminator, so the length is bounded and the
            // copy has a ninth, zeroed byte to end it.
            const int32_t length = static_cast<int32_t>(strnlen(entry.name, sizeof(entry.name)));
            char name[sizeof(entry.name) + 1] = {};
            std::memcpy(name, entry.name, static_cast<size_t>(length));
            // The start moves 30 pixels left per character to centre the name: four characters in
            // column 1 begin at 213 + 426 - 120 = 519.
            DrawBigText(width / 2 + width * c - length * 30, height / 2 - 21 + j * height, name,
                        entry.enabled ? kMenuColour : kDisabledColour);
        }
    }
}

void CheckStageScriptMgr::DrawProgress() {
    const char* stage = GetStageNumberString(m_StageIndex);
    if (stage == nullptr) stage = "";
    int32_t y = kProgressTop;
    // The order of the calls is the layout, since each one moves y down by 8: heading at 248,
    // blank row at 256, first entry at 264. Passing the text through "%s" keeps a percent sign in
    // it from being read as a format.
    auto line = [&y](const char* text) {
        KaDebugPrintf(kProgressX, y, "%s", text);
        y += kProgressStep;
    };
    char text[128];
    line("==========Progress Info==========");
    line(" ");
    // The early return keeps the Lua call and the camera queries below out of the loading state.
    if (m_State == CHECK_STAGE_SCRIPT_STATE_START) {
        std::snprintf(text, sizeof(text), "Loading Stage%s's banks...", stage);
        line(text);
        return;
    }
    std::snprintf(text, sizeof(text), "GameSpeed: %4.2f", static_cast<double>(GameSpeed));
    line(text);
    line(" ");
    std::snprintf(text, sizeof(text), "Script: %s", GetScriptFileName());
    line(text);
    std::snprintf(text, sizeof(text), "Line: %d", CallScriptFunctionInt("GetStageScriptCurrentLine"));
    line(text);
    line(" ");
    std::snprintf(text, sizeof(text), "Stage: %s", stage);
    line(text);
    std::snprintf(text, sizeof(text), "Scene: %d", m_SceneNo);
    line(text);
    line(" ");
    const char* motion = GetCurrentCameraMotionName();
    std::snprintf(text, sizeof(text), "CamMot: %s", motion != nullptr ? motion : "");
    line(text);
    std::snprintf(text, sizeof(text), "CamFrame: %4.2f/%4.0f", static_cast<double>(CamCtrlMgr_GetMotionFrame()),
                  static_cast<double>(CamCtrlMgr_GetMotionLastFrame()));
    line(text);
    std::snprintf(text, sizeof(text), "CamSpeed: %4.2f", static_cast<double>(CamCtrlMgr_GetMotionSpeed()));
    line(text);
    line(" ");
}
