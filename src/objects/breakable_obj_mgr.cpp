/*
 * Publishes the manager through a global pointer, which the destructor clears only while it still
 * points here.
 */
#include "objects/breakable_obj_mgr.h"

BreakableObjMgr* g_BreakableObjMgr = nullptr;

BreakableObjMgr::BreakableObjMgr(MlTask* parent) : MlTask(parent) {
    g_BreakableObjMgr = this;
}

BreakableObjMgr::~BreakableObjMgr() {
    if (g_BreakableObjMgr == this) g_BreakableObjMgr = nullptr;
}
