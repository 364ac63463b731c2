#include "sound/zo_se_package_manager_30win.h"

#include <cstdio>
#include <cstring>

#include "framework/base/vo_debug.h"
#include "framework/base/vo_error_trap.h"
#include "framework/memory/vo_memory.h"
#include "framework/memory/vo_runtime_heap.h"
#include "framework/timer/vo_timer.h"
#include "platform/cri/cri_stream.h"
#include "platform/cri/cue_sheet_format.h"
#include "platform/win32/thread.h"
#include "sound/cri_smp_sound_output.h"
#include "sound/zo_audio.h"

namespace {

constexpr int32_t kSheetsPerObject = 32;
constexpr CriAuBasicSoundRendererConfig kRendererConfig = {48000.0f, 128, 150, 2};
constexpr int32_t kFileSystemDefaults[8] = {16, 16, 2, 16, 0, 16, 16, 256};

uint64_t (*g_ServiceClock)() = nullptr;
void (*g_ServiceSleep)(uint32_t) = nullptr;

uint64_t ServiceNowUs() {
    if (g_ServiceClock != nullptr) return g_ServiceClock();
    return VoTimer0TicksToUs(VoTimer0GetElapsedTicks());
}

void ServiceSleep(uint32_t milliseconds) {
    if (g_ServiceSleep != nullptr)
        g_ServiceSleep(milliseconds);
    else
        Sleep(milliseconds);
}

void EmptyErrorCallback(const char*) {}

// The process heap of the kit: the run-time heap inside the arena, because sound-effect banks
// allocated here are relocated in place.
void* ProcessAllocate(void*, uint32_t size) {
    return vomem::RuntimeAlloc(size, 16, 0);
}
void* ProcessAllocateAligned(void*, uint32_t size, uint32_t alignment) {
    return vomem::RuntimeAlloc(size, alignment, 0);
}
void* ProcessAllocateNamed(void*, const char*, uint32_t size, uint32_t alignment) {
    return vomem::RuntimeAlloc(size, alignment, 0);
}
void ProcessFree(void*, void* memory) {
    if (memory != nullptr) vomem::RuntimeRelease(memory);
}
constexpr CriAuAllocatorFunctions kProcessHeap = {ProcessAllocate, ProcessAllocateAligned, ProcessAllocateNamed,
                                                  ProcessFree, nullptr};

int32_t ReportedStatus(CriAuPlayerStatus status) {
    switch (status) {
        case CRIAUPLAYER_STATUS_PREP:
            return ZO_SE_STATUS_PREPARING;
        case CRIAUPLAYER_STATUS_PLAYING:
            return ZO_SE_STATUS_PLAYING;
        default:
            return ZO_SE_STATUS_STOPPED;
    }
}

}  // namespace

ZoSePackageManager30Win::ZoSePackageManager30Win() = default;

ZoSePackageManager30Win::~ZoSePackageManager30Win() {
    Finalize();
}

void ZoSePackageManager30Win::SetServiceClockForTest(uint64_t (*nowUs)(), void (*sleepMs)(uint32_t)) {
    g_ServiceClock = nowUs;
    g_ServiceSleep = sleepMs;
}

uint32_t ZoSePackageManager30Win::ServiceSleepMs(uint64_t last, uint64_t now) {
    if (now < last) return 0;
    // The elapsed milliseconds are read as a signed 32-bit value: a low word that looks negative
    // counts as time that ran backwards.
    const auto elapsed = static_cast<int32_t>(static_cast<uint32_t>((now - last) / 1000));
    const int64_t rest = 16 - int64_t{elapsed};
    if (rest > 16) return 16;
    return rest >= 1 ? static_cast<uint32_t>(rest) : 0;
}

DWORD ZoSePackageManager30Win::ServiceThreadMain(LPVOID self) {
    auto* manager = static_cast<ZoSePackageManager30Win*>(self);
    manager->m_ThreadTime = ServiceNowUs();
    do {
        const uint64_t now = ServiceNowUs();
        if (manager->m_Output != nullptr) manager->m_Output->Service();
        const uint32_t sleep = ServiceSleepMs(manager->m_ThreadTime, now);
        if (sleep != 0) ServiceSleep(sleep);
        manager->m_ThreadTime = now;
    } while (manager->m_ThreadRun == 1);
    manager->m_ThreadExited = 1;
    return 0;
}

int32_t ZoSePackageManager30Win::Fill(void* user, int32_t channels, float** buffers, int32_t samples) {
    // The silent output's clock also paces the kit's streams when they have no source voice.
    if (channels == 0) ADXXAUDIO2_AdvanceWithoutDevice(samples);
    return criAuBasicSoundRenderer_Render(static_cast<CriAuBasicSoundRendererHn>(user), channels, buffers, samples);
}

int32_t ZoSePackageManager30Win::Initialize(const ZoSePackageManagerConfig* config) {
    if (config == nullptr || m_Initialized != 0) return 0;
    TearDown();  // what an earlier failed attempt left
    m_Config = *config;
    m_MaxCueSheets = m_Config.words[0];
    m_ObjectCount = m_Config.words[1] > 0 ? m_Config.words[1] : 0;

    criAu_SetErrorCallback(EmptyErrorCallback);
    if (criAu_Initialize() != CRIERR_OK) return 0;
    m_KitUp = true;

    ZoAudio_Acquire();
    m_DeviceAcquired = true;
    m_Output = CriSmpSoundOutput_Create();
    if (m_Output == nullptr) VoPrintWarning("[Zo] no audio output: sound effects are not rendered.\n");

    if (m_Config.words[2] > 0) m_WorkBuffer = VoMemAlloc(static_cast<size_t>(m_Config.words[2]));
    if (m_Config.words[6] != 0) {
        if (criAuHeap_CreateWithAllocator(&kProcessHeap, &m_Heap) == CRIERR_OK) m_StandardAllocator = 1;
    } else if (m_WorkBuffer != nullptr) {
        criAuHeap_Create(m_WorkBuffer, static_cast<uint32_t>(m_Config.words[2]), &m_Heap);
    }
    if (m_Heap == nullptr) {
        VoPrintWarning("[Zo] no heap for the sound kit.\n");
        return 0;
    }

    if (criAuBasicSoundRenderer_Create(m_Heap, &kRendererConfig, &m_Renderer) != CRIERR_OK) {
        VoPrintWarning("[Zo] sound renderer: %s\n", criAu_GetLastError());
        return 0;
    }
    if (m_Output != nullptr) {
        m_Output->SetCallback(Fill, m_Renderer);
        m_Output->Start();
    }

    m_ThreadRun = 1;
    m_ThreadExited = 0;
    m_ServiceThread = CreateThread(nullptr, 0, ServiceThreadMain, this, 0, nullptr);
    if (m_ServiceThread == nullptr) return 0;

    m_Objects = new ObjectRecord[m_ObjectCount]();
    for (int32_t j = 0; j < m_ObjectCount; ++j) {
        ObjectRecord& record = m_Objects[j];
        char name[24];
        std::snprintf(name, sizeof name, "Object%03d", j);
        if (criAuSoundObject_Create(m_Heap, m_Renderer, name, kSheetsPerObject, &record.object) != CRIERR_OK) {
            VoPrintWarning("[Zo] sound object %s: %s\n", name, criAu_GetLastError());
            return 0;
        }
        m_ObjectsMade = j + 1;
        if (criAuPlayer_Create(m_Heap, record.object, &record.player) != CRIERR_OK) {
            VoPrintWarning("[Zo] player of %s: %s\n", name, criAu_GetLastError());
            return 0;
        }
        record.volume = 1.0f;
        record.pitch = 0;
        record.index = j;
        record.lastStatus = 0;
    }
    m_Initialized = 1;
    return 1;
}

void ZoSePackageManager30Win::SetupFileSystem() {
    CriFsConfig config{};
    int32_t* values = &config.threadModel;
    values[0] = 0;
    for (int k = 0; k < 8; ++k) {
        const int32_t word = m_Config.words[10 + k];
        values[1 + k] = word != 0 ? word : kFileSystemDefaults[k];
    }
    int32_t size = 0;
    if (criFs_CalculateWorkSize(&config, &size) != CRIERR_OK) {
        VoPrintWarning("[Zo] file system: %s\n", criAu_GetLastError());
        return;
    }
    m_FileSystemWork = criAuHeap_Alloc(m_Heap, "crifs_work", static_cast<uint32_t>(size), 8);
    if (m_FileSystemWork == nullptr) {
        VoPrintWarning("[Zo] no file-system work area.\n");
        return;
    }
    if (criFs_Initialize(&config, m_FileSystemWork, size) != CRIERR_OK || criFs_AttachAdxFileLayer() != CRIERR_OK)
        VoPrintWarning("[Zo] file system: %s\n", criAu_GetLastError());
}

void ZoSePackageManager30Win::TearDown() {
    if (m_ServiceThread != nullptr) {
        m_ThreadRun = 0;
        while (m_ThreadExited == 0) Sleep(1);
        WaitForSingleObject(m_ServiceThread, INFINITE);
        CloseHandle(m_ServiceThread);
        m_ServiceThread = nullptr;
    }
    if (m_Output != nullptr) {
        m_Output->Stop();
        m_Output->SetCallback(nullptr, nullptr);
    }
    for (int32_t j = 0; j < m_ObjectsMade; ++j) {
        criAuPlayer_Destroy(m_Objects[j].player);
        criAuSoundObject_Destroy(m_Objects[j].object);
    }
    delete[] m_Objects;
    m_Objects = nullptr;
    m_ObjectsMade = 0;
    while (m_CueSheets != nullptr) {
        CueSheetNode* node = m_CueSheets;
        m_CueSheets = node->next;
        criAuCueSheet_Destroy(node->sheet);
        delete node;
    }
    m_CueSheetCount = 0;
    criAuBasicSoundRenderer_Destroy(m_Renderer);
    m_Renderer = nullptr;
    if (m_FileSystemWork != nullptr) {
        criFs_Finalize();
        criAuHeap_Free(m_Heap, m_FileSystemWork);
        m_FileSystemWork = nullptr;
    }
    criAuHeap_Destroy(m_Heap);
    m_Heap = nullptr;
    m_StandardAllocator = 0;
    VoMemFree(m_WorkBuffer);
    m_WorkBuffer = nullptr;
    if (m_Output != nullptr) m_Output->Destroy();
    m_Output = nullptr;
    if (m_DeviceAcquired) ZoAudio_Release();
    m_DeviceAcquired = false;
    if (m_KitUp) criAu_Finalize();
    m_KitUp = false;
}

int32_t ZoSePackageManager30Win::Finalize() {
    if (m_Initialized == 0) {
        // A failed Initialize leaves its earlier steps in place; they are released here so the
        // device's user count and the output do not outlive the manager.
        TearDown();
        return 0;
    }
    TearDown();
    m_Initialized = 0;
    return 1;
}

void ZoSePackageManager30Win::Server() {
    criAu_ExecuteMain();
    criFs_ExecuteMain();
    if (m_Initialized == 0) return;
    for (int32_t j = 0; j < m_ObjectCount; ++j) m_Objects[j].lastStatus = criAuPlayer_GetStatus(m_Objects[j].player);
}

ZoSePackageManager30Win::CueSheetNode* ZoSePackageManager30Win::FindSheet(int32_t id) const {
    for (CueSheetNode* node = m_CueSheets; node != nullptr; node = node->next)
        if (node->id == id) return node;
    return nullptr;
}

int32_t ZoSePackageManager30Win::LoadCueSheet(const void* block, int32_t* outId) {
    if (outId == nullptr || block == nullptr) return 0;
    const auto* bytes = static_cast<const uint8_t*>(block);
    uint32_t size = 0;
    uint32_t offset = 0;
    std::memcpy(&size, bytes + 4, 4);
    std::memcpy(&offset, bytes + 8, 4);
    return LoadSheet(bytes + offset, size, outId);
}

int32_t ZoSePackageManager30Win::LoadCueSheetChecked(const void* block, uint64_t blockSize, int32_t* outId) {
    if (outId == nullptr) return 0;
    const uint8_t* sheet = nullptr;
    uint32_t sheetSize = 0;
    std::string reason;
    if (!cri::ParseCueBlock(static_cast<const uint8_t*>(block), blockSize, &sheet, &sheetSize, &reason)) {
        VoPrintWarning("[Zo] cue sheet refused: %s\n", reason.c_str());
        return 0;
    }
    return LoadSheet(sheet, sheetSize, outId);
}

int32_t ZoSePackageManager30Win::LoadSheet(const uint8_t* data, uint32_t size, int32_t* outId) {
    if (m_CueSheetCount >= m_MaxCueSheets) {
        VoPrintWarning("[Zo] cue sheet refused: %d sheets are registered.\n", m_CueSheetCount);
        return 0;
    }
    CriAuCueSheetHn sheet = nullptr;
    if (criAuCueSheet_Create(m_Heap, &sheet) != CRIERR_OK || criAuCueSheet_LoadFromMemory(sheet, data, size) != CRIERR_OK) {
        VoPrintWarning("[Zo] %s\n", criAu_GetLastError());
        criAuCueSheet_Destroy(sheet);
        return 0;
    }
    for (int32_t j = 0; j < m_ObjectsMade; ++j) {
        const ObjectRecord& record = m_Objects[j];
        if (record.object == nullptr || record.player == nullptr) continue;
        if (criAuSoundObject_AttachCueSheet(record.object, sheet) != CRIERR_OK) {
            VoPrintWarning("[Zo] %s\n", criAu_GetLastError());
            criAuCueSheet_Destroy(sheet);  // detaches it from the objects done so far
            return 0;
        }
    }
    m_CueSheets = new CueSheetNode{sheet, m_NextCueSheetId++, m_CueSheets};
    ++m_CueSheetCount;
    *outId = m_CueSheets->id;
    return 1;
}

int32_t ZoSePackageManager30Win::ReleaseCueSheet(int32_t id) {
    CueSheetNode** link = &m_CueSheets;
    while (*link != nullptr && (*link)->id != id) link = &(*link)->next;
    CueSheetNode* node = *link;
    if (node == nullptr) return 0;
    *link = node->next;
    for (int32_t j = 0; j < m_ObjectsMade; ++j)
        if (m_Objects[j].object != nullptr) criAuSoundObject_DetachCueSheet(m_Objects[j].object, node->sheet);
    const bool released = criAuCueSheet_Release(node->sheet) == CRIERR_OK;
    criAuCueSheet_Destroy(node->sheet);
    delete node;
    if (!released) return 0;
    --m_CueSheetCount;
    return 1;
}

void* ZoSePackageManager30Win::Alloc(uint32_t size) {
    return criAuHeap_Alloc(m_Heap, nullptr, size, 16);
}

void ZoSePackageManager30Win::Free(void* memory) {
    if (memory != nullptr) criAuHeap_Free(m_Heap, memory);
}

ZoSePackageManager30Win::ObjectRecord* ZoSePackageManager30Win::CheckedObject(const ZoSePlayRequest* request,
                                                                             bool checkSheet) {
    if (m_Initialized == 0 || request == nullptr) return nullptr;
    if (checkSheet && FindSheet(request->cueSheetId) == nullptr) return nullptr;
    if (request->port < 0 || request->port >= m_ObjectCount) return nullptr;
    ObjectRecord* record = &m_Objects[request->port];
    if (record->object == nullptr || record->player == nullptr) return nullptr;
    return record;
}

int32_t ZoSePackageManager30Win::Play(const ZoSePlayRequest* request) {
    ObjectRecord* record = CheckedObject(request, true);
    if (record == nullptr) return 0;
    CueSheetNode* node = FindSheet(request->cueSheetId);
    bool selected = node != nullptr && criAuPlayer_SetCueIndex(record->player, node->sheet, request->cueNumber) == CRIERR_OK;
    if (!selected) selected = criAuPlayer_SetCueId(record->player, static_cast<uint32_t>(request->cueNumber)) == CRIERR_OK;
    if (!selected) return 0;
    record->volume = request->volume;
    record->pitch = request->pitch;
    record->panA = request->panA;
    record->panB = request->panB;
    record->control = request->control;
    criAuPlayer_SetVolume(record->player, record->volume);
    criAuPlayer_SetPitch(record->player, static_cast<float>(record->pitch));
    criAuPlayer_SetPan(record->player, record->panA, record->panB);
    criAuPlayer_SetControl(record->player, 0, record->control);
    criAuPlayer_Start(record->player);
    record->lastStatus = criAuPlayer_GetStatus(record->player);
    return 1;
}

int32_t ZoSePackageManager30Win::Stop(const ZoSePlayRequest* request) {
    ObjectRecord* record = CheckedObject(request, false);
    if (record == nullptr) return 0;
    criAuPlayer_Stop(record->player);
    return 1;
}

int32_t ZoSePackageManager30Win::StopAll() {
    for (int32_t j = 0; j < m_ObjectCount; ++j) {
        ZoSePlayRequest request{};
        request.port = j;
        if (Stop(&request) == 0) VoErrorTrap("[Zo] StopAll: a sound object could not be stopped.\n");
    }
    return 1;
}

int32_t ZoSePackageManager30Win::GetStatus(const ZoSePlayRequest* request, int32_t* outStatus) {
    ObjectRecord* record = CheckedObject(request, false);
    if (record == nullptr || outStatus == nullptr) return 0;
    *outStatus = ReportedStatus(criAuPlayer_GetStatus(record->player));
    return 1;
}

int32_t ZoSePackageManager30Win::SetErrorCallback(CriAuErrorCallback callback) {
    criAu_SetErrorCallback(callback != nullptr ? callback : EmptyErrorCallback);
    return 1;
}

int32_t ZoSePackageManager30Win::Update(const ZoSePlayRequest* request) {
    ObjectRecord* record = CheckedObject(request, true);
    if (record == nullptr) return 0;
    criAuPlayer_Update(record->player);
    return 1;
}

int32_t ZoSePackageManager30Win::SetVolume(const ZoSePlayRequest* request) {
    ObjectRecord* record = CheckedObject(request, true);
    if (record == nullptr) return 0;
    record->volume = request->volume;
    criAuPlayer_SetVolume(record->player, record->volume);
    return 1;
}

int32_t ZoSePackageManager30Win::SetPitch(const ZoSePlayRequest* request) {
    ObjectRecord* record = CheckedObject(request, true);
    if (record == nullptr) return 0;
    record->pitch = request->pitch;
    criAuPlayer_SetPitch(record->player, static_cast<float>(record->pitch));
    return 1;
}

int32_t ZoSePackageManager30Win::SetPan(const ZoSePlayRequest* request) {
    ObjectRecord* record = CheckedObject(request, true);
    if (record == nullptr) return 0;
    record->panA = request->panA;
    record->panB = request->panB;
    criAuPlayer_SetPan(record->player, record->panA, record->panB);
    return 1;
}

int32_t ZoSePackageManager30Win::SetControl(const ZoSePlayRequest* request) {
    ObjectRecord* record = CheckedObject(request, true);
    if (record == nullptr) return 0;
    record->control = request->control;
    criAuPlayer_SetControl(record->player, 0, record->control);
    return 1;
}

int32_t ZoSePackageManager30Win::SetParameters(const ZoSePlayRequest* request) {
    ObjectRecord* record = CheckedObject(request, true);
    if (record == nullptr) return 0;
    record->volume = request->volume;
    record->pitch = request->pitch;
    record->panA = request->panA;
    record->panB = request->panB;
    record->control = request->control;
    // Only the cue-id form selects here, unlike Play.
    const bool selected = criAuPlayer_SetCueId(record->player, static_cast<uint32_t>(request->cueNumber)) == CRIERR_OK;
    criAuPlayer_SetVolume(record->player, record->volume);
    criAuPlayer_SetPitch(record->player, static_cast<float>(record->pitch));
    criAuPlayer_SetPan(record->player, record->panA, record->panB);
    criAuPlayer_SetControl(record->player, 0, record->control);
    return selected ? 1 : 0;
}

int32_t ZoSePackageManager30Win::ToFrames(float seconds) {
    return static_cast<int32_t>(seconds * 30.0f);
}

void ZoSePackageManager30Win::Unprovided18() {
    VoErrorTrap("[Zo] sound-effect operation 18 is not provided.\n");
}
void ZoSePackageManager30Win::Unprovided20() {
    VoErrorTrap("[Zo] sound-effect operation 20 is not provided.\n");
}
void ZoSePackageManager30Win::Unprovided23() {
    VoErrorTrap("[Zo] sound-effect operation 23 is not provided.\n");
}
void ZoSePackageManager30Win::Unprovided24() {
    VoErrorTrap("[Zo] sound-effect operation 24 is not provided.\n");
}
void ZoSePackageManager30Win::Unprovided25() {
    VoErrorTrap("[Zo] sound-effect operation 25 is not provided.\n");
}

int32_t ZoSePackageManager30Win::GetMaxCueSheets() {
    return m_MaxCueSheets;
}

int32_t ZoSePackageManager30Win::GetObjectCount() {
    return m_ObjectCount;
}

CriAuPlayerHn ZoSePackageManager30Win::GetPlayer(int32_t index) {
    if (index < 0 || index >= m_ObjectsMade) return nullptr;
    return m_Objects[index].player;
}
