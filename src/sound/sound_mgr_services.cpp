#include "sound/sound_mgr_services.h"

namespace {
SoundMgrCalls* g_SoundMgrCalls = nullptr;
}  // namespace

void SoundMgr_SetCalls(SoundMgrCalls* calls) {
    g_SoundMgrCalls = calls;
}

int32_t SoundMgr_GetReservedSEPort(int32_t owner) {
    return g_SoundMgrCalls != nullptr ? g_SoundMgrCalls->GetReservedSEPort(owner) : 0;
}

void SoundMgr_PlaySEOnPort(int32_t port, int32_t soundId, float volume) {
    if (g_SoundMgrCalls != nullptr) g_SoundMgrCalls->PlaySEOnPort(port, soundId, volume);
}

void SoundMgr_PlayEntrySE() {
    if (g_SoundMgrCalls != nullptr) g_SoundMgrCalls->PlayEntrySE();
}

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
