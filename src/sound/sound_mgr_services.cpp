#include "sound/sound_mgr_services.h"

void SoundMgr_Init() {}
void SoundMgr_Update() {}
void SoundMgr_Shutdown() {}

bool MlSfdServer_Create(float, int32_t) {
    return false;
}

void MlSfdServer_Frame() {}
void MlSfdServer_Destroy() {}

void SoundMgr_StopAll(int32_t) {}
namespace {
SoundMgrBankObserver* g_SoundMgrBankObserver = nullptr;
}  // namespace

void SoundMgr_SetBankObserver(SoundMgrBankObserver* observer) { g_SoundMgrBankObserver = observer; }

int32_t SoundMgr_LoadBank(int32_t bank, const void* data, uint32_t size, int32_t flag) {
    if (g_SoundMgrBankObserver != nullptr) g_SoundMgrBankObserver->OnLoadBank(bank, data, size, flag);
    return 0;
}

void SoundMgr_UnloadBank(int32_t bank, int32_t flag) {
    if (g_SoundMgrBankObserver != nullptr) g_SoundMgrBankObserver->OnUnloadBank(bank, flag);
}
void SoundMgr_SetNeedWeakenSound(int32_t, int32_t, int32_t, int32_t) {}

MlTask* SofdecMgr_Create(MlTask*) { return nullptr; }
void SofdecMgr_Kill() {}
void SofdecMgr_StopLayer(int32_t) {}
