// The stage-script checker program: the game's start-up with the checking mode switched on. Boot
// loading runs as in the game; the first mode after it is the checker. When the checker leaves
// its mode (an ERROR report while CHECK_STAGE_SCRIPT_EXIT_UNDER_ERROR is set) the program ends;
// closing the window ends it too. The command line is the game's.
#include "app/app_exit.h"
#include "entry/app_entry.h"
#include "game/mode_ctrl.h"
#include "script/check/check_stage_script_checker.h"
#include "script/check/check_stage_script_mgr.h"

namespace {

bool g_CheckerStarted = false;

void StartChecker(CModeCtrl*, int32_t) {
    if (g_CheckerStarted) {
        App_RequestExit();
        return;
    }
    g_CheckerStarted = true;
    CheckStageScriptMgr_Create();
}

}  // namespace

int main(int argc, char** argv) {
    CheckStageScriptMgr_SetEnabled(true);
    ModeCtrl_SetStartOverride(StartChecker);
    return AppEntry(argc, argv);
}
