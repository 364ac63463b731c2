/*
 * Services the texture, file, ADX and sound servers on each call, and the system data, credits and
 * sound manager behind a gate of 8 ms. The gate's time stamp lives in one shared record that
 * App_ResetPump starts. Bits of the skip mask drop single steps, but not the gate itself.
 */
#include "entry/app_pump.h"

#include "cabinet/credit/credit_mgr_services.h"
#include "cabinet/sysdata/sys_data.h"
#include "framework/cri/vo_adx.h"
#include "framework/file/vo_file_server.h"
#include "framework/timer/vo_timer.h"
#include "scenegfx/texture/ka_texture_system.h"
#include "sound/sound_mgr_services.h"
#include "sound/zo_sound.h"

namespace {

struct PumpState {
    int32_t extraCount = 0;
    uint64_t lastStepTicks = 0;
    uint32_t stepCount = 0;
};

PumpState g_Pump;

bool Runs(uint32_t skipMask, uint32_t bit) {
    return (skipMask & bit) == 0;
}

}  // namespace

void App_Pump(uint32_t skipMask) {
    if (Runs(skipMask, APP_PUMP_SKIP_TEXTURE)) KaTextureSystem_FinishOnePending();
    if (Runs(skipMask, APP_PUMP_SKIP_FILE_SERVER)) VoFileServerService();
    if (Runs(skipMask, APP_PUMP_SKIP_ADX)) VoAdxService();
    if (Runs(skipMask, APP_PUMP_SKIP_SOUND_SERVER)) ZoSound_Server();

    // However often the pump runs, the 8 ms step runs at most once per call and never catches up.
    const uint64_t now = VoTimer_GetTicks(0);
    const uint64_t elapsedUs = VoTimer_TicksToMicroseconds(0, VoTimerDiff(g_Pump.lastStepTicks, now));
    // Exactly 8000 us still waits. A 50 ms gap gives one step, because the stamp moves to now and
    // not on by 8 ms.
    if (elapsedUs <= APP_PUMP_STEP_US) return;
    g_Pump.lastStepTicks = now;
    // The step counts even when the mask skips its services: a skipped one waits for the next
    // step.
    ++g_Pump.stepCount;
    if (Runs(skipMask, APP_PUMP_SKIP_SYSDATA)) SysData_Tick();
    if (Runs(skipMask, APP_PUMP_SKIP_CREDIT)) CreditMgr_Service();
    if (Runs(skipMask, APP_PUMP_SKIP_SOUND_MGR)) SoundMgr_Update();
}

void App_SetExtraPumpCount(int32_t count) {
    g_Pump.extraCount = count;
}

int32_t App_GetExtraPumpCount() {
    return g_Pump.extraCount;
}

void App_ResetPump() {
    g_Pump.lastStepTicks = VoTimer_GetTicks(0);
    g_Pump.stepCount = 0;
}

uint64_t App_GetLastPumpStepTicks() {
    return g_Pump.lastStepTicks;
}

uint32_t App_GetPumpStepCount() {
    return g_Pump.stepCount;
}
