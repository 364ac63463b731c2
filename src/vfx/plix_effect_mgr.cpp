/*
 * Publishes the manager task through a global pointer for as long as it lives.
 */
#include "vfx/plix_effect_mgr.h"

PlixEffectMgr* g_PlixEffectMgr = nullptr;

PlixEffectMgr::PlixEffectMgr(MlTask* parent) : MlTask(parent) {
    g_PlixEffectMgr = this;
}

PlixEffectMgr::~PlixEffectMgr() {
    if (g_PlixEffectMgr == this) g_PlixEffectMgr = nullptr;
}
