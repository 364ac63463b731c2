/*
 * Keeps one fragment task reachable through a global pointer that the constructor sets and the
 * destructor clears.
 */
#include "vfx/fragment_mgr.h"

#include <new>

FragmentMgr* g_FragmentMgr = nullptr;

FragmentMgr::FragmentMgr(MlTask* parent) : MlTask(parent) {
    g_FragmentMgr = this;
}

FragmentMgr::~FragmentMgr() {
    if (g_FragmentMgr == this) g_FragmentMgr = nullptr;
}

FragmentMgr* FragmentMgr_Create(MlTask* parent) {
    if (g_FragmentMgr != nullptr) return nullptr;
    return new (std::nothrow) FragmentMgr(parent);
}
