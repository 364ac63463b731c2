// The lever event's tuning, its creation and the script functions.
#include "framework/base/vo_debug.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "ui/event/lever_event.h"

namespace {
constexpr const char* kLeverEventScript = "fs/script/event.lua";
LeverEvent::Tuning g_LeverScriptTuning;

const char* LeverScriptBlockSpeedKey(int32_t speedLevel) {
    switch (speedLevel) {
        case 1:
            return "LEVER_EVENT_BLOCK_MOVE_SPEED_SLOWEST";
        case 2:
            return "LEVER_EVENT_BLOCK_MOVE_SPEED_SLOW";
        case 4:
            return "LEVER_EVENT_BLOCK_MOVE_SPEED_FAST";
        case 5:
            return "LEVER_EVENT_BLOCK_MOVE_SPEED_FASTEST";
        default:
            return "LEVER_EVENT_BLOCK_MOVE_SPEED_NORMAL";
    }
}
}  // namespace

void LeverEvent::LoadTuning(int32_t speedLevel) {
    // A broken script leaves the globals it did not reach undefined; they read as 0.
    if (!ScriptMgr_RunFile(kLeverEventScript))
        VoPrintWarning("LeverEvent: \"%s\" did not run\n", kLeverEventScript);
    // Speeds and half sizes in pixels within [0, 1e6]; outside it a key reads 0 after one warning.
    g_LeverScriptTuning.blockSpeed = GetScriptGlobalNumberChecked(LeverScriptBlockSpeedKey(speedLevel), 0.0f, 1.0e6f, 0.0f);
    g_LeverScriptTuning.inputCoolDown = GetTuningNumber("LEVER_EVENT_INPUT_COOL_DOWN_FRAME");
    static const char* const kJudgeKeys[5] = {
        "LEVER_EVENT_JUDGE_RANGE_HALF_SIDE_LENGTH_HIT_S", "LEVER_EVENT_JUDGE_RANGE_HALF_SIDE_LENGTH_HIT_A",
        "LEVER_EVENT_JUDGE_RANGE_HALF_SIDE_LENGTH_HIT_B", "LEVER_EVENT_JUDGE_RANGE_HALF_SIDE_LENGTH_HIT_C",
        "LEVER_EVENT_JUDGE_RANGE_HALF_SIDE_LENGTH_HIT_D"};
    for (int32_t i = 0; i < 5; ++i)
        g_LeverScriptTuning.judgeHalfSize[i] = GetScriptGlobalNumberChecked(kJudgeKeys[i], 0.0f, 1.0e6f, 0.0f);
    g_LeverScriptTuning.marginD = g_LeverScriptTuning.judgeHalfSize[4];
}

const LeverEvent::Tuning& LeverEvent::GetTuning() {
    return g_LeverScriptTuning;
}

LeverEvent* CreateLeverEvent(MlTask* parent) {
    delete g_LeverEvent;
    auto* event = new LeverEvent(parent);
    event->SetInputEnabled(1);
    return event;
}

void LeverEvent_Show(int32_t, int32_t, int32_t speedLevel, int32_t patternNo, int32_t verticalMoves) {
    if (g_LeverEvent != nullptr) g_LeverEvent->Start(speedLevel, patternNo, verticalMoves);
}

void LeverEvent_Hide() {
    if (g_LeverEvent != nullptr) g_LeverEvent->Hide();
}

bool LeverEvent_IsOver() {
    // A script waits on this: without the event there is nothing to wait for.
    return g_LeverEvent == nullptr || g_LeverEvent->IsOver() == 1;
}

bool LeverEvent_IsPlayingSuccessAnimation() {
    return g_LeverEvent != nullptr && g_LeverEvent->GetEndTimer() > 0.0f;
}

bool LeverEvent_IsPressed() {
    return g_LeverEvent != nullptr && g_LeverEvent->IsPressed() == 1;
}

int32_t LeverEvent_GetScore() {
    return g_LeverEvent != nullptr ? g_LeverEvent->GetGrade() : 0;
}
