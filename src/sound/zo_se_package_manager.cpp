#include "sound/zo_se_package_manager.h"

#include "sound/zo_se_package_manager_30win.h"

namespace {

ZoSePackageManager* g_Instance = nullptr;

}  // namespace

ZoSePackageManager::ZoSePackageManager() {
    if (g_Instance == nullptr) g_Instance = this;
}

ZoSePackageManager::~ZoSePackageManager() {
    if (g_Instance == this) g_Instance = nullptr;
}

ZoSePackageManager* ZoSe_GetInstance() {
    return g_Instance;
}

int32_t ZoSe_Initialize(const ZoSePackageManagerConfig* config) {
    return g_Instance != nullptr ? g_Instance->Initialize(config) : 0;
}

void ZoSe_SetupFileSystem() {
    if (g_Instance != nullptr) g_Instance->SetupFileSystem();
}

int32_t ZoSe_Finalize() {
    return g_Instance != nullptr ? g_Instance->Finalize() : 0;
}

void ZoSe_Server() {
    if (g_Instance != nullptr) g_Instance->Server();
}

int32_t ZoSe_LoadCueSheet(const void* block) {
    int32_t id = 0;
    if (g_Instance == nullptr || g_Instance->LoadCueSheet(block, &id) == 0) return 0;
    return id;
}

int32_t ZoSe_LoadCueSheetChecked(const void* block, uint64_t blockSize) {
    auto* manager = dynamic_cast<ZoSePackageManager30Win*>(g_Instance);
    int32_t id = 0;
    if (manager == nullptr || manager->LoadCueSheetChecked(block, blockSize, &id) == 0) return 0;
    return id;
}

int32_t ZoSe_ReleaseCueSheet(int32_t id) {
    return g_Instance != nullptr ? g_Instance->ReleaseCueSheet(id) : 0;
}

void* ZoSe_Alloc(uint32_t size) {
    return g_Instance != nullptr ? g_Instance->Alloc(size) : nullptr;
}

void ZoSe_Free(void* memory) {
    if (g_Instance != nullptr) g_Instance->Free(memory);
}

int32_t ZoSe_Play(const ZoSePlayRequest* request) {
    return g_Instance != nullptr ? g_Instance->Play(request) : 0;
}

int32_t ZoSe_Stop(const ZoSePlayRequest* request) {
    return g_Instance != nullptr ? g_Instance->Stop(request) : 0;
}

int32_t ZoSe_StopAll() {
    return g_Instance != nullptr ? g_Instance->StopAll() : 0;
}

int32_t ZoSe_GetStatus(const ZoSePlayRequest* request) {
    int32_t status = 0;
    if (g_Instance == nullptr || g_Instance->GetStatus(request, &status) == 0) return 0;
    return status;
}

int32_t ZoSe_SetErrorCallback(CriAuErrorCallback callback) {
    return g_Instance != nullptr ? g_Instance->SetErrorCallback(callback) : 0;
}

int32_t ZoSe_Update(const ZoSePlayRequest* request) {
    return g_Instance != nullptr ? g_Instance->Update(request) : 0;
}

int32_t ZoSe_SetVolume(const ZoSePlayRequest* request) {
    return g_Instance != nullptr ? g_Instance->SetVolume(request) : 0;
}

int32_t ZoSe_SetPitch(const ZoSePlayRequest* request) {
    return g_Instance != nullptr ? g_Instance->SetPitch(request) : 0;
}

int32_t ZoSe_SetPan(const ZoSePlayRequest* request) {
    return g_Instance != nullptr ? g_Instance->SetPan(request) : 0;
}

int32_t ZoSe_SetControl(const ZoSePlayRequest* request) {
    return g_Instance != nullptr ? g_Instance->SetControl(request) : 0;
}

int32_t ZoSe_SetParameters(const ZoSePlayRequest* request) {
    return g_Instance != nullptr ? g_Instance->SetParameters(request) : 0;
}

int32_t ZoSe_ToFrames(float seconds) {
    return g_Instance != nullptr ? g_Instance->ToFrames(seconds) : 0;
}

int32_t ZoSe_GetMaxCueSheets() {
    return g_Instance != nullptr ? g_Instance->GetMaxCueSheets() : 0;
}

int32_t ZoSe_GetObjectCount() {
    return g_Instance != nullptr ? g_Instance->GetObjectCount() : 0;
}

CriAuPlayerHn ZoSe_GetPlayer(int32_t count, int32_t index) {
    if (g_Instance == nullptr || index > count) return nullptr;
    return g_Instance->GetPlayer(index);
}
