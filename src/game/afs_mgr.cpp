/*
 * Builds the archive table ready at once, with four empty slots.
 */
#include "game/afs_mgr.h"

CAfsMgr::CAfsMgr() : m_State(AFS_MGR_STATE_READY), m_SecondValue(5) {
    for (VoAfsManager*& archive : m_Archives) archive = nullptr;
    m_Flags |= VO_FLAG_READY;
}

CAfsMgr::~CAfsMgr() {
    CleanUp();
}
