/*
 * Puts the framework's random, debug, memory and timer state in its starting condition; of these
 * steps only the timer's result reaches the caller.
 */
#include "framework/app/vorda_application.h"
#include "framework/base/vo_debug.h"
#include "framework/memory/vo_memory.h"
#include "framework/timer/vo_timer.h"
#include "scenegfx/math/ka_random.h"
#include "scenegfx/store_error_hooks.h"

int32_t VoSystemStart() {
    KaStoreErrorBuildTable();
    KaMathResetRandom();
    VoDebugInitDefaults();
    VoMemResetDefaults();
    return VoTimerInit(1) ? 1 : 0;
}

int32_t VoSystemEnd() {
    VoMemResetDefaults();
    VoDebugShutdown();
    return 1;
}
