// VoAfsManager: one AFS archive partition of the sound kit. Flags: ready (bit 29) once the load
// ended, failed (bit 30) when it failed, busy (bit 31) while it runs; a failed partition counts
// as loaded and is not loaded again.
#pragma once

#include <cstdint>

#include "framework/base/vo_base.h"

struct VoAfsPartitionRecord {
    int32_t partitionId;
    int32_t fileCount;
    void* information;  // null: the manager allocates one
};

class VoAfsManager : public VoBase {
public:
    VoAfsManager(const char* assign, const char* fileName, const VoAfsPartitionRecord* record);
    ~VoAfsManager() override;

    void StartLoad();
    // 1 loaded, 0 failed. Gives up after VO_FILE_SYNCH_PASS_LIMIT kit steps.
    int32_t LoadSynch();
    int32_t IsLoadDone() const { return (m_Flags & VO_FLAG_BUSY) == 0 ? 1 : 0; }
    bool IsLoaded() const { return (m_Flags & VO_FLAG_READY) != 0; }
    // The new flags, or 0 when no load runs.
    uint32_t UpdateState();
    void SetBusy() { m_Flags |= VO_FLAG_BUSY; }
    void ClearBusy() { m_Flags &= ~VO_FLAG_BUSY; }

    int32_t GetPartitionId() const { return m_PartitionId; }
    int32_t GetFileCount() const { return m_FileCount; }
    const char* GetAssign() const { return m_Assign; }
    const char* GetFileName() const { return m_FileName; }
    const char* GetPath() const { return m_Path; }
    void* GetInformation() const { return m_Information; }
    uint32_t GetServerId() const { return m_ServerId; }

private:
    void MarkFailed();

    char* m_Assign = nullptr;
    char* m_FileName = nullptr;
    int32_t m_PartitionId = -1;
    int32_t m_FileCount = 0;
    char* m_Path = nullptr;
    void* m_Information = nullptr;
    bool m_InformationSupplied = false;
    uint32_t m_ServerId = 0;
};
