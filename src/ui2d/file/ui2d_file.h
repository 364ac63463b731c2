// One load or save request of the 2D file layer. Loads are read whole into a buffer that the
// request owns until Release; a member of a farc archive is found through the manager's open
// archive and inflated when compressed. Requests move only inside FileManager_Schedule.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/cri/adxf.h"

// Memory category of a request's buffer that means the general heap.
inline constexpr uint32_t kFileGeneralHeap = 5;

// Request states.
enum FileState : uint32_t {
    kFileNone = 0,
    kFileWaitOpen = 1,
    kFileAlloc = 2,
    kFileTransfer = 3,
    kFileAnnounce = 4,
    kFileLoaded = 5,
    kFileIdle = 6,
    kFileWaitArchive = 7,
    kFileParseIndex = 8,
    kFileReadMember = 9,
    kFileFailed = 10,
};

enum FileMode : int32_t { kFileModeNone = 0, kFileModeLoad = 1, kFileModeSave = 2 };

// A request gives up after this many failed opens, allocations or transfers (one per scheduler
// pass or wait round), so that a missing or unreadable file cannot hold the queue forever.
inline constexpr uint32_t kFileRetryLimit = 120;

// True when a plain load of `path` would find a file: the host-path lookup the loads make.
bool File_PlainFileExists(const char* path);

class File {
public:
    using Callback = void (*)(uint32_t userValue, void* data);

    File();
    // A request still queued is released and taken out, so the queue never holds a dead one.
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // archivePath null: a plain file named `name`. False when name is null or the request busy.
    bool RequestLoad(const char* archivePath, const char* name, uint32_t memoryCategory,
                     bool keepWholeArchive);
    bool RequestPlainLoad(const char* path, uint32_t memoryCategory);
    // The data is the caller's and is not copied; it is written to path + ".tmp" and renamed.
    bool RequestSave(const char* path, void* data, uint32_t size);

    // Runs the scheduler until this request is no longer busy.
    void wait();

    uint8_t* GetData() const;
    uint32_t GetLoadedSize() const;
    bool IsBusy() const;
    bool IsIdle() const;
    void Release();
    void Cancel();

    uint32_t GetPriority() const { return m_Priority; }
    void SetPriority(uint32_t priority) { m_Priority = priority; }
    int32_t GetMode() const { return m_Mode; }
    const char* GetName() const { return m_Name; }
    const char* GetArchivePath() const { return m_ArchivePath; }
    uint32_t GetState() const { return m_State; }
    // 2 is stored as 0.
    void SetDevice(uint32_t device);
    uint32_t GetDevice() const { return m_Device; }
    // Slot 0 onLoaded, slot 1 onCancelled.
    void SetCallback(int32_t slot, Callback callback, uint32_t userValue);

    // One scheduler step of a load; true while the request holds the pass's load share.
    bool exec_load();
    // One scheduler step of a save; true when it opened the file now or its write failed.
    bool StepSave();

private:
    bool exec_open();
    bool AllocBuffer();
    bool StepTransfer();
    void Close();
    // Counts a failed open, allocation or transfer; at the limit the request ends in state 10.
    void CountFailure(const char* what);
    bool StepWaitArchive();
    bool StepReadMember();
    bool ReadStoredMember(uint32_t offset);
    bool ReadCompressedMember(uint32_t offset, uint32_t storedSize);
    void FailMember();
    void FreeBuffer();
    void FreeNames();
    bool IsArchiveFile() const;

    int32_t m_Mode = kFileModeNone;
    uint32_t m_Priority = 2;
    uint32_t m_State = kFileIdle;
    char* m_ArchivePath = nullptr;
    char* m_Name = nullptr;
    char* m_OpenPath = nullptr;
    uint32_t m_MemoryCategory = 0;
    Callback m_OnLoaded = nullptr;
    Callback m_OnCancelled = nullptr;
    uint32_t m_UserValue[2] = {};
    uint32_t m_Device = 0;
    std::FILE* m_Stream = nullptr;
    ADXF m_AdxfHandle = nullptr;
    uint32_t m_Size = 0;
    uint8_t* m_Data = nullptr;
    uint32_t m_Failures = 0;
};
