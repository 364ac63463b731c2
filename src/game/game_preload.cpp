// CGamePreLoad: the mode after a game. It frees the game's banks, ends the play of the side
// that played, reports the game's end to the shell and hands over once the job queue is empty.
#include "app/exec_options.h"
#include "cabinet/credit/credit_mgr.h"
#include "cabinet/sysdata/sys_data.h"
#include "entry/app_pump.h"
#include "framework/task/ml_task.h"
#include "game/game_mgr_rules.h"
#include "game/game_setting.h"
#include "game/job_mgr.h"
#include "game/mode_ctrl.h"
#include "game/mode_task_services.h"
#include "ui/ui_game_calls.h"

namespace {

class CGamePreLoad : public MlTask {
public:
    explicit CGamePreLoad(MlTask* parent) : MlTask(parent) {
        for (int32_t residency : {5, 3, 4}) JobMgr_FreeBanksOfResidency(residency);
        App_SetExtraPumpCount(20);
    }

    ~CGamePreLoad() override {
        CreditMgr_SetDisplayVisible(1);
        UIMgr_RemoveContinueCount();
    }

    void Main() override {
        const float first = GmMgr_FullContinueCountdown(GameSetting_GetContinueCountdown()) + 305.0f;
        if (m_Timer < first) {
            m_Timer = first;
            const int32_t side = SysData_GetPlayingSide();
            for (int32_t player = 0; player < 2; ++player) {
                if (side != player && side != 2) continue;
                SysData_StopNonPlayTime(4, player, 1);
                SysData_EndPlay(player);
            }
            SysData_SendGameEnd();
            App_SetExtraPumpCount(0);
        } else if (JobMgr_GetPendingCount() < 1) {
            ModeCtrl_AdvanceToNext();
        }
        UIMgr_SetContinueCount(m_Timer);
    }

private:
    float m_Timer = 0.0f;
};

}  // namespace

MlTask* CGamePreLoad_Create(MlTask* parent) {
    return new CGamePreLoad(parent);
}
