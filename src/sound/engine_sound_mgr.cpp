#include "sound/engine_sound_mgr.h"

EngineSoundMgr* g_EngineSoundMgr = nullptr;

EngineSoundMgr::EngineSoundMgr(MlTask* parent) : MlTask(parent) {
    g_EngineSoundMgr = this;
}

EngineSoundMgr::~EngineSoundMgr() {
    if (g_EngineSoundMgr == this) g_EngineSoundMgr = nullptr;
}
