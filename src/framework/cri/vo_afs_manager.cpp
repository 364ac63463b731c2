/*
 * Loads one AFS partition through the ADXF library and tracks the load in three flag bits. The
 * constructor resolves the path, sets up the information block and registers with the system
 * server. StartLoad then starts the load, and UpdateState turns the library's status into flags
 * each time it is called. LoadSynch drives these same two methods itself until the busy bit drops.
 */
#include "framework/cri/vo_afs_manager.h"

#include <cstring>

#include "app/app_alloc.h"
#include "framework/base/vo_debug.h"
#include "framework/cri/vo_adx.h"
#include "framework/cri/vo_adx_system_server.h"
#include "framework/file/vo_file_base.h"
#include "framework/file/vo_file_server.h"
#include "framework/memory/vo_memory.h"
#include "platform/cri/adxf.h"

namespace {

// Null text becomes an empty string, so a null result means only that the allocation failed.
char* CopyText(const char* text) {
    if (text == nullptr) text = "";
    auto* copy = static_cast<char*>(App_Alloc(std::strlen(text) + 1));
    if (copy != nullptr) std::strcpy(copy, text);
    return copy;
}

}  // namespace

VoAfsManager::VoAfsManager(const char* assign, const char* fileName, const VoAfsPartitionRecord* record) {
    VoAdxSystemServer* server = VoAdxGetSystemServer();
    // This early return leaves m_ServerId at 0, an id that no registered manager has.
    if (server == nullptr || record == nullptr) {
        m_Flags |= VO_FLAG_FAILED;
        return;
    }
    m_PartitionId = record->partitionId;
    m_FileCount = record->fileCount;
    if (record->information != nullptr) {
        m_Information = record->information;
        m_InformationSupplied = true;
    } else {
        // Two bytes per file plus 284, cut down to a multiple of 4: 5 files give 294, then 292.
        uint32_t size = (static_cast<uint32_t>(m_FileCount) * 2 + 284) & ~3u;
        m_Information = VoMemAlloc(size, 0);
    }
    if (VoFileServerGet() == nullptr) {
        VoPrintWarning("File server does not exist.");
        m_Flags |= VO_FLAG_FAILED;
    } else if (VoFileServerResolvePath(&m_Path, assign, fileName) < 0) {
        m_Flags |= VO_FLAG_FAILED;
    }
    m_Assign = CopyText(assign);
    m_FileName = CopyText(fileName);
    m_ServerId = server->Register(this);
}

VoAfsManager::~VoAfsManager() {
    VoAdxSystemServer* server = VoAdxGetSystemServer();
    // Unregistering comes first, so that the server does not keep a manager whose buffers are
    // already freed.
    if (server != nullptr) server->Unregister(m_ServerId);
    if (!m_InformationSupplied) VoMemFree(m_Information, 0);
    App_Free(m_Path);
    App_Free(m_Assign);
    App_Free(m_FileName);
    m_Tag = VO_TAG_DEAD;
}

void VoAfsManager::StartLoad() {
    if ((m_Flags & VO_FLAG_READY) != 0) return;
    m_Flags &= ~(VO_FLAG_FAILED | VO_FLAG_BUSY);
    m_Flags |= VO_FLAG_BUSY;
    ADXF_LoadPartitionNw(m_PartitionId, m_Path, nullptr, m_Information);
}

void VoAfsManager::MarkFailed() {
    VoPrintWarning("[ADX] AFS partition loading is failed. ( id = %d )", m_PartitionId);
    m_Flags |= VO_FLAG_READY | VO_FLAG_FAILED;
    m_Flags &= ~VO_FLAG_BUSY;
}

uint32_t VoAfsManager::UpdateState() {
    if ((m_Flags & VO_FLAG_BUSY) == 0) return 0;
    int32_t status = ADXF_GetPtStat(m_PartitionId);
    if (status == ADXF_PT_STAT_LOADING) return 0;
    // A status other than loading or error ends the load as a success.
    if (status == ADXF_PT_STAT_ERROR) {
        MarkFailed();
    } else {
        VoPrintInfo("[ADX] AFS partition loading is completed. ( id = %d )", m_PartitionId);
        m_Flags |= VO_FLAG_READY;
        m_Flags &= ~(VO_FLAG_FAILED | VO_FLAG_BUSY);
    }
    return m_Flags;
}

int32_t VoAfsManager::LoadSynch() {
    if ((m_Flags & VO_FLAG_READY) != 0) return (m_Flags & VO_FLAG_FAILED) != 0 ? 0 : 1;
    StartLoad();
    UpdateState();
    for (int32_t passes = 0; (m_Flags & VO_FLAG_BUSY) != 0; ++passes) {
        // The test stands before the step, so the full limit of steps has run by the time
        // MarkFailed ends the load.
        if (passes >= VO_FILE_SYNCH_PASS_LIMIT) {
            MarkFailed();
            break;
        }
        VoAdxServerStepAndWait();
        UpdateState();
    }
    return (m_Flags & VO_FLAG_FAILED) != 0 ? 0 : 1;
}
