/*
 * Publishes the newest manager globally; a destructor clears the pointer only if it is still its
 * own.
 */
#include "render/background_mgr.h"

CBackgroundMgr* g_CBackgroundMgr = nullptr;

CBackgroundMgr::CBackgroundMgr(MlTask* parent) : MlTask(parent) {
    g_CBackgroundMgr = this;
}

CBackgroundMgr::~CBackgroundMgr() {
    if (g_CBackgroundMgr == this) g_CBackgroundMgr = nullptr;
}
