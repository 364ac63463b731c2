#include "effect/scene/qmx_effect_system.h"

#include "effect/behaviour/qmx_collision_system.h"
#include "effect/core/draw/qmx_std_callback.h"
#include "effect/core/qmx_data_transfer.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_esc_dispatcher.h"
#include "effect/core/qmx_kernel.h"
#include "effect/core/qmx_random.h"
#include "effect/scene/qmx_cores.h"
#include "effect/scene/qmx_qdt_dispatcher.h"

namespace {
bool g_Started = false;
}

void QmxEffectSystem_Start() {
    if (g_Started) return;
    QmxOpenEnv();
    if (g_QmxKernelEnv == nullptr) QmxEffectSystem_SetKernelEnv(new QmxKernelEnv());
    QmxCreateDataTransfer();
    QmxSetRandSeed(0);
    if (QmxCreateCoreDispatcher() != nullptr) QmxRegisterBuiltinCores();
    QmxCreateEscDispatcher();
    QmxCreateMomDispatcher();
    QmxQdtDispatcher_Create();
    // The collision and cursor behaviours test against world 0 from callbacks of the registry.
    QmxStdCallbackInit();
    QmxCollisionWorldCreate(0);
    g_Started = true;
}

void QmxEffectSystem_End() {
    if (!g_Started) return;
    QmxCollisionWorldDestroy(0);
    QmxStdCallbackTerm();
    QmxQdtDispatcher_Destroy();
    QmxDestroyMomDispatcher();
    QmxDestroyEscDispatcher();
    QmxDestroyCoreDispatcher();
    QmxDestroyDataTransfer();
    QmxKernelEnv* kernel = g_QmxKernelEnv;
    QmxEffectSystem_SetKernelEnv(nullptr);
    if (kernel != nullptr) kernel->DeleteThis(1);
    QmxCloseEnv();
    g_Started = false;
}

bool QmxEffectSystem_IsStarted() {
    return g_Started;
}
