/*
 * Creates the manager task, which zeroes the shared collision counters and registers itself
 * globally when constructed, deletes the one-frame sets on request, and deletes all sets on
 * destruction.
 */
#include "physics/chara/bg_colli_mgr.h"

#include <new>

#include "physics/chara/bg_colli.h"
#include "physics/chara/bg_colli_internal.h"

CBgColliMgr* g_CBgColliMgr = nullptr;

CBgColliMgr::CBgColliMgr(MlTask* parent) : MlTask(parent) {
    bgcolli::Global().movableCounter = 0;
    bgcolli::Global().frameCounter = 0;
    g_CBgColliMgr = this;
}

CBgColliMgr::~CBgColliMgr() {
    BgColli_DeleteAll();
    if (g_CBgColliMgr == this) g_CBgColliMgr = nullptr;
}

void CBgColliMgr::DeleteFrameSets() { BgColli_DeleteFrameSets(); }

CBgColliMgr* CBgColliMgr_Create(MlTask* parent) { return new (std::nothrow) CBgColliMgr(parent); }
