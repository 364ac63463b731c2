// The mode table and the start functions of its rows.
#include "cabinet/shell/shell_messages.h"
#include "cabinet/shell/shell_mgr.h"
#include "game/boot_loading.h"
#include "game/mode_ctrl.h"
#include "game/mode_task_services.h"
#include "scenegfx/math/ka_random.h"
#include "ui/ui_mgr_entries.h"
#include "ui/ui_mgr_services.h"

namespace {

void ModeTableStartLogo(CModeCtrl* ctrl) {
    ModeCtrl_ReportCreate("CLogo");
    ctrl->SetModeTask(CLogo_Create(ctrl));
    // Sent after the logo task has been handed to the controller; the message carries no payload
    // (null, length 0).
    ShellMgr_Send(GAME_MSG_ATTRACT_START, nullptr, 0);
}

void ModeTableStartTitle(CModeCtrl* ctrl) {
    ModeCtrl_ReportCreate("CTitle");
    ctrl->SetModeTask(CTitle_Create(ctrl));
}

void ModeTableStartTrailer(CModeCtrl* ctrl) {
    ModeCtrl_ReportCreate("CTrailer");
    ctrl->SetModeTask(CTrailer_Create(ctrl, 1));
}

// Reads the alternation that ModeCtrl_StartTutorialOrDemo last set: 0 (the demo ran) shows the
// two-player table, 1 (the tutorial ran) the single-player one. The final argument 1 makes it an
// attract ranking, which asks for the next mode itself when its time is up.
void ModeTableStartRanking(CModeCtrl* ctrl) {
    ModeCtrl_ReportCreate(ctrl->GetAlternation() == 0 ? "CRanking after the demo" : "CRanking after the tutorial");
    ctrl->SetModeTask(CRanking_Create(ctrl, ctrl->GetAlternation() == 0 ? 1 : 0, 1));
}

void ModeTableStartGame(CModeCtrl* ctrl) {
    ModeCtrl_ReportCreate("CGameMgr");
    ctrl->SetModeTask(CGameMgr_Create(ctrl));
}

void ModeTableStartPreLoad(CModeCtrl* ctrl) {
    ModeCtrl_ReportCreate("CGamePreLoad");
    ctrl->SetModeTask(CGamePreLoad_Create(ctrl));
}

void ModeTableStartStaffRoll(CModeCtrl* ctrl) {
    ModeCtrl_ReportCreate("StaffRoll");
    ctrl->SetModeTask(UIMgr_CreateStaffRoll(ctrl, 0));
}

void ModeTableStartNameEntry(CModeCtrl* ctrl) {
    ModeCtrl_ReportCreate("NameEntry");
    // The name entry is a UI manager screen, so the mode has no task of its own.
    UIMgr_CreateNameEntry(KaMathRandInt(3));
    ctrl->SetModeTask(nullptr);
}

}  // namespace

// Rows stand in mode-number order, so a row's position is its mode and moving one renumbers the
// rest. The four numbers of a row read as the modes that follow it: 1, 2, 4, 5 and back to 1 trace
// the attract loop, 6 leads to 7 and 7 to 1, and -1 names no row.
const ModeTableRow kModeTable[MODE_COUNT] = {
    {ModeCtrl_StartBoot, 0, {1, 1, 1, 1}},
    {ModeTableStartLogo, 0, {2, 2, 2, 2}},
    {ModeTableStartTitle, 0, {4, 4, 4, 4}},
    {ModeTableStartTrailer, 0, {2, 2, 2, 2}},
    {ModeCtrl_StartTutorialOrDemo, 0, {5, 5, 5, 5}},
    {ModeTableStartRanking, 0, {1, 1, 1, 1}},
    {ModeTableStartGame, 0, {7, 7, 7, 7}},
    {ModeTableStartPreLoad, 0, {1, 1, 1, 1}},
    {ModeTableStartStaffRoll, 0, {-1, -1, -1, -1}},
    {ModeTableStartNameEntry, 0, {-1, -1, -1, -1}},
    {ModeCtrl_StartIoError, 0, {-1, -1, -1, -1}},
};

// Flips the alternation before choosing, so the two take turns: from 0 it becomes 1 and starts the
// tutorial, the next time it becomes 0 and starts the demo. ModeTableStartRanking reads the same
// value later, so it has to stay unchanged until then.
void ModeCtrl_StartTutorialOrDemo(CModeCtrl* ctrl) {
    ctrl->SetAlternation((ctrl->GetAlternation() + 1) % 2);
    if (ctrl->GetAlternation() == 1) {
        ModeCtrl_ReportCreate("CTutorial");
        ctrl->SetModeTask(CTutorial_Create(ctrl));
    } else {
        ModeCtrl_ReportCreate("CDemo");
        ctrl->SetModeTask(CDemo_Create(ctrl));
    }
}
