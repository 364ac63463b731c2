// How a stage ends when its script does not end it: a failed stage script (an error, the
// instruction budget, memory) ends the stage as its scene end would, after the stage result; a
// stage script that returned leaves the stage running, as a script may end it later by no more
// than a signal. In the automated-test mode a stage still running long after its script ended
// ends the program with a failure status, so an unattended run cannot stay in it for ever.
#include "app/app_exit.h"
#include "framework/base/vo_debug.h"
#include "game/game_mgr.h"
#include "game/game_mgr_entries.h"
#include "game/game_mgr_services.h"
#include "game/script_mgr.h"
#include "game/stage_result.h"

void CGameMgr::WatchStageScript() {
    const StageScriptState script = ScriptMgr_GetStageScriptState();
    if (script != StageScriptState::kReturned && script != StageScriptState::kFailed) {
        m_StageScriptEndedFrame = -1;
        return;
    }
    const char* stage = GetStageNumberString(GetStageNo());
    if (m_StageScriptEndedFrame < 0) {
        m_StageScriptEndedFrame = static_cast<int64_t>(m_FrameCount);
        if (script == StageScriptState::kFailed) {
            VoPrintWarning("game: the script of Stage%s failed; the stage ends after its result\n", stage);
            const StageResult* result = StageResult_Get();
            if (result == nullptr || result->GetScreen() == nullptr) StageResult_Start();
            m_FailedStageResultFrames = kFailedStageResultFrames;
        }
    }
    if (m_FailedStageResultFrames >= 0) {
        const bool shown = StageResult_IsUIEnd();
        if (shown || m_FailedStageResultFrames-- == 0) {
            m_FailedStageResultFrames = -1;
            VoPrintf("game: Stage%s ends %s\n", stage, shown ? "after its result" : "without its result, which did not end");
            // Every listener ends its scene, as when the script sends the signal itself.
            ScriptMgr_SendSignal(SIGNAL_SCENE_ENDED);
            return;
        }
    }
    const int64_t frames = static_cast<int64_t>(m_FrameCount) - m_StageScriptEndedFrame;
    if (GmMgr_IsAutomatedTestMode() && frames == kStageAfterScriptFrames) {
        VoPrintError("game: Stage%s still runs %d frames after its script %s; the automated test ends\n", stage,
                     static_cast<int>(kStageAfterScriptFrames), script == StageScriptState::kFailed ? "failed" : "returned");
        App_RequestExitWithStatus(kExitStatusStageStuck);
    }
}
