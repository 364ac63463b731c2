// The stage-script checker program: the game's start-up with the checking mode switched on. Boot
// loading runs as in the game; the first mode after it is the checker. When the checker leaves
// its mode (an ERROR report while CHECK_STAGE_SCRIPT_EXIT_UNDER_ERROR is set) the program ends;
// closing the window ends it too. The command line is the game's.
//
// VO_CHECKER_GUN_INPUT names a demo-input recording ("demodat%02x.bin") whose aim points and
// trigger play into the first player's gun from the menu's first frame on, for runs without an
// operator.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/app_exit.h"
#include "cabinet/gun/gun_demo_file.h"
#include "entry/app_entry.h"
#include "framework/task/ml_task.h"
#include "game/mode_ctrl.h"
#include "script/check/check_stage_script_checker.h"
#include "script/check/check_stage_script_mgr.h"

namespace {

constexpr const char* kGunInputVariable = "VO_CHECKER_GUN_INPUT";

bool g_CheckerStarted = false;
std::optional<GunDemoBlock> g_GunInput;

// Plays the recorded gun input one frame a game frame; it lives as long as the checker.
class RecordedGunInput : public MlTask {
public:
    RecordedGunInput(MlTask* parent, const GunDemoBlock& block) : MlTask(parent), m_Player(block) {}
    void Main() override { m_Player.Step(); }

private:
    GunDemoImportPlayer m_Player;
};

void StartChecker(CModeCtrl*, int32_t) {
    if (g_CheckerStarted) {
        App_RequestExit();
        return;
    }
    g_CheckerStarted = true;
    CheckStageScriptMgr_Create();
    CheckStageScriptMgr* checker = CheckStageScriptMgr_GetCurrent();
    if (checker != nullptr && g_GunInput) new RecordedGunInput(checker, *g_GunInput);
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* path = std::getenv(kGunInputVariable); path != nullptr && path[0] != '\0') {
        GunDemoBlock block{};
        std::string error;
        if (!GunDemoFile_Read(path, &block, &error)) {
            std::fprintf(stderr, "stage_script_checker: %s: %s\n", kGunInputVariable, error.c_str());
            return 2;
        }
        g_GunInput = block;
    }
    CheckStageScriptMgr_SetEnabled(true);
    ModeCtrl_SetStartOverride(StartChecker);
    return AppEntry(argc, argv);
}
