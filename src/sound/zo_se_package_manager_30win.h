// The one implementation of the sound-effect package manager, over the kit's audio runtime.
#pragma once

#include <atomic>

#include "platform/win32/win32_types.h"
#include "sound/zo_se_package_manager.h"

class CriSmpSoundOutput;

class ZoSePackageManager30Win final : public ZoSePackageManager {
public:
    ZoSePackageManager30Win();
    ~ZoSePackageManager30Win() override;

    int32_t Initialize(const ZoSePackageManagerConfig* config) override;
    void SetupFileSystem() override;
    int32_t Finalize() override;
    void Server() override;
    int32_t LoadCueSheet(const void* block, int32_t* outId) override;
    int32_t ReleaseCueSheet(int32_t id) override;
    void* Alloc(uint32_t size) override;
    void Free(void* memory) override;
    int32_t Play(const ZoSePlayRequest* request) override;
    int32_t Stop(const ZoSePlayRequest* request) override;
    int32_t StopAll() override;
    int32_t GetStatus(const ZoSePlayRequest* request, int32_t* outStatus) override;
    int32_t SetErrorCallback(CriAuErrorCallback callback) override;
    int32_t Update(const ZoSePlayRequest* request) override;
    int32_t SetVolume(const ZoSePlayRequest* request) override;
    int32_t SetPitch(const ZoSePlayRequest* request) override;
    int32_t SetPan(const ZoSePlayRequest* request) override;
    void Unprovided18() override;
    int32_t SetControl(const ZoSePlayRequest* request) override;
    void Unprovided20() override;
    int32_t SetParameters(const ZoSePlayRequest* request) override;
    int32_t ToFrames(float seconds) override;
    void Unprovided23() override;
    void Unprovided24() override;
    void Unprovided25() override;
    int32_t GetMaxCueSheets() override;
    int32_t GetObjectCount() override;
    CriAuPlayerHn GetPlayer(int32_t index) override;

    // LoadCueSheet for a block from outside, checked against the bytes that follow it.
    int32_t LoadCueSheetChecked(const void* block, uint64_t blockSize, int32_t* outId);

    int32_t GetCueSheetCount() const { return m_CueSheetCount; }
    CriSmpSoundOutput* GetOutput() const { return m_Output; }
    bool IsInitialized() const { return m_Initialized != 0; }
    bool IsServiceThreadRunning() const { return m_ServiceThread != nullptr; }

    // The service thread's clock (microseconds) and sleep; null restores timer channel 0 and Sleep.
    static void SetServiceClockForTest(uint64_t (*nowUs)(), void (*sleepMs)(uint32_t));
    // How long the service thread sleeps after a wake-up at `now` that follows one at `last`.
    static uint32_t ServiceSleepMs(uint64_t last, uint64_t now);

private:
    struct ObjectRecord {
        CriAuSoundObjectHn object;
        CriAuPlayerHn player;
        float volume;
        int32_t pitch;
        float panA;
        float panB;
        float control;
        int32_t index;
        int32_t lastStatus;
    };
    struct CueSheetNode {
        CriAuCueSheetHn sheet;
        int32_t id;
        CueSheetNode* next;
    };

    static DWORD ServiceThreadMain(LPVOID self);
    static int32_t Fill(void* user, int32_t channels, float** buffers, int32_t samples);
    int32_t LoadSheet(const uint8_t* sheet, uint32_t sheetSize, int32_t* outId);
    CueSheetNode* FindSheet(int32_t id) const;
    // The per-object checks; the record or null.
    ObjectRecord* CheckedObject(const ZoSePlayRequest* request, bool checkSheet);
    // Frees whatever Initialize made, in the teardown order.
    void TearDown();

    ZoSePackageManagerConfig m_Config{};
    int32_t m_MaxCueSheets = 0;
    int32_t m_ObjectCount = 0;
    int32_t m_StandardAllocator = 0;
    CriSmpSoundOutput* m_Output = nullptr;
    void* m_WorkBuffer = nullptr;
    CriAuHeapHn m_Heap = nullptr;
    CriAuBasicSoundRendererHn m_Renderer = nullptr;
    int32_t m_Initialized = 0;
    uint64_t m_ThreadTime = 0;
    std::atomic<int32_t> m_ThreadRun{0};
    std::atomic<int32_t> m_ThreadExited{0};
    HANDLE m_ServiceThread = nullptr;
    int32_t m_NextCueSheetId = 256;
    CueSheetNode* m_CueSheets = nullptr;
    int32_t m_CueSheetCount = 0;
    ObjectRecord* m_Objects = nullptr;
    int32_t m_ObjectsMade = 0;
    void* m_FileSystemWork = nullptr;
    bool m_KitUp = false;
    bool m_DeviceAcquired = false;
};
