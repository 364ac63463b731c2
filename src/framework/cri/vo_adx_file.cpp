/*
 * Carries out file requests on the sound kit as steps that are called repeatedly: 1 means done, 0
 * means call again, and Fail ends the request with an error. Opening gets a kit handle, by AFS
 * entry or by path, and the size, seek and read steps work on that handle. Both request reads and
 * buffered stream reads set up a transfer with StartBytes and advance it with ReadBytes.
 * m_BytePosition carries the exact position between them, since the kit itself only knows sectors.
 */
#include "framework/cri/vo_adx_file.h"

#include <algorithm>
#include <cstring>

#include "framework/base/vo_debug.h"
#include "framework/cri/vo_adx.h"
#include "framework/cri/vo_afs_manager.h"
#include "framework/fifo/vo_fifo.h"
#include "framework/file/vo_file_server.h"

VoAdxFile::VoAdxFile(VoAfsManager* manager, int32_t entry)
    : VoFileBase(manager != nullptr ? manager->GetAssign() : nullptr,
                 manager != nullptr ? manager->GetFileName() : nullptr),
      m_Manager(manager),
      m_Entry(entry) {
    if (manager == nullptr) {
        // Without a manager there is nothing to open, so the object leaves the server's list and
        // is marked failed at once.
        if (m_FileServer != nullptr) m_FileServer->UnlinkFile(this);
        m_ExecState = VOFS_EXEC_UNLINKED;
        m_Flags |= VO_FLAG_FAILED;
        return;
    }
    m_PartitionId = manager->GetPartitionId();
}

VoAdxFile::VoAdxFile(const char* assign, const char* fileName, int32_t partitionId)
    : VoFileBase(assign, fileName), m_NamedPartitionId(partitionId) {}

VoAdxFile::~VoAdxFile() {
    Close();
}

bool VoAdxFile::ManagerNotLoaded() const {
    // Files opened by name have no manager and pass this check.
    return m_Manager != nullptr && !m_Manager->IsLoaded();
}

void VoAdxFile::ReleaseCount() {
    // m_Counted makes sure a handle's share is given back once, and that a handle opened without a
    // share lowers nothing.
    if (m_Counted) VoAdxAddOpenCount(-1);
    m_Counted = false;
}

int32_t VoAdxFile::Close() {
    if (m_Handle == nullptr) return 0;
    ADXF_Close(m_Handle);
    m_Handle = nullptr;
    m_KitStatus = VOFS_ADX_STATUS_IDLE;
    m_OpenFlag = 0;
    m_PieceIssued = false;
    m_ChunkActive = false;
    ReleaseCount();
    return 1;
}

int32_t VoAdxFile::ExecOpenRead() {
    if (ManagerNotLoaded()) return Fail(VOFS_ERROR_OPEN);
    if (m_Step == 0) {
        if (m_Handle != nullptr) return 1;
        int32_t maximum = VoAdxGetMaxOpenFiles();
        // With no handles allowed, waiting for one to come free would never end, so this fails. At
        // a positive limit the step asks the server to close an idle file and tries again on the
        // next call.
        if (maximum <= 0) return Fail(VOFS_ERROR_OPEN);
        if (VoAdxGetOpenCount() >= maximum) {
            if (m_FileServer != nullptr) m_FileServer->CloseIdleFile();
            return 0;
        }
        if (m_Manager != nullptr && m_Entry == -1) return Fail(VOFS_ERROR_OPEN);
        // The share is taken before the kit call, so the failure path below has to return it.
        VoAdxAddOpenCount(1);
        m_Counted = true;
        m_Handle = m_Manager != nullptr ? ADXF_OpenAfsNw(m_PartitionId, m_Entry) : ADXF_OpenNw(m_Path, m_NamedPartitionId);
        if (m_Handle == nullptr) {
            ReleaseCount();
            return Fail(VOFS_ERROR_OPEN);
        }
        m_Step = 1;
    }
    // Reached on every call once m_Step is 1, polling until the handle opened earlier is ready or
    // in error.
    if (ADXF_GetStat(m_Handle) == ADXF_STAT_ERROR) {
        Close();
        return Fail(VOFS_ERROR_OPEN);
    }
    if (ADXF_IsReady(m_Handle) == 0) return 0;
    m_OpenFlag = 1;
    return 1;
}

int32_t VoAdxFile::ExecOpenReadSynchLow() {
    if (ManagerNotLoaded()) return Fail(VOFS_ERROR_OPEN);
    if (m_Handle != nullptr) return 1;
    if (m_Manager != nullptr && m_Entry == -1) return Fail(VOFS_ERROR_OPEN);
    // This path takes no share of the open count, so m_Counted stays false and Close leaves the
    // count as it is.
    m_Handle = m_Manager != nullptr ? ADXF_OpenAfs(m_PartitionId, m_Entry) : ADXF_Open(m_Path, m_NamedPartitionId);
    if (m_Handle == nullptr) return Fail(VOFS_ERROR_OPEN);
    m_OpenFlag = 1;
    VoAdxServerStepAndWait();
    return 1;
}

int32_t VoAdxFile::ExecGetSize() {
    if (ManagerNotLoaded()) return Fail(VOFS_ERROR_OPEN);
    if (m_FileSize >= 0) return 1;
    int32_t sectors = ADXF_GetFsizeSct(m_Handle);
    int64_t bytes = ADXF_GetFsizeByte64(m_Handle);
    // The product is checked in 64 bits: 1048575 sectors still fit, 1048576 would be 2^31 and
    // fail. A 5000-byte file has 3 sectors, giving m_FileSize 6144 and m_ByteSize 5000.
    if (sectors < 0 || bytes < 0 || static_cast<int64_t>(sectors) * ADXF_SCT_SIZE > INT32_MAX) {
        return Fail(VOFS_ERROR_SIZE);
    }
    m_FileSize = sectors * ADXF_SCT_SIZE;
    m_ByteSize = static_cast<int32_t>(bytes);
    return 1;
}

int32_t VoAdxFile::ExecSeek() {
    if (ManagerNotLoaded()) return Fail(VOFS_ERROR_OPEN);
    if (m_Current.offset % ADXF_SCT_SIZE != 0) {
        VoPrintWarning("VoAdxFile warning: seeking position is not on a sector boundary.");
    }
    // The sector goes to the kit; the byte position decides what a read returns.
    m_BytePosition = m_Current.offset;
    // Offset 5000 seeks to sector 2, and ReadBytes later skips the 904 bytes before the wanted
    // position.
    if (ADXF_Seek(m_Handle, m_Current.offset / ADXF_SCT_SIZE, ADXF_SEEK_SET) < 0) return Fail(VOFS_ERROR_SEEK);
    return 1;
}

void VoAdxFile::StartBytes(uint8_t* dest, int32_t count) {
    m_ReadDest = dest;
    m_ReadLeft = count;
    m_PieceIssued = false;
}

int32_t VoAdxFile::ReadBytes(bool synch) {
    for (;;) {
        if (!m_PieceIssued) {
            if (m_ReadLeft <= 0) return 1;
            int32_t within = m_BytePosition % ADXF_SCT_SIZE;
            // The kit writes whole sectors, so a piece that starts inside a sector or needs less
            // than one goes through m_Bounce to keep the destination from being overrun. Reading
            // 6000 bytes from 5000 takes three pieces: 1144 bounced, 4096 straight into the
            // destination, 760 bounced.
            m_PieceBounced = within != 0 || m_ReadLeft < ADXF_SCT_SIZE;
            m_PieceSkip = within;
            m_PieceSectors = m_PieceBounced ? 1 : m_ReadLeft / ADXF_SCT_SIZE;
            m_PieceLength = m_PieceBounced ? std::min(ADXF_SCT_SIZE - within, m_ReadLeft) : m_PieceSectors * ADXF_SCT_SIZE;
            if (synch) VoPrintInfo("_execReadSynchLow: ADXF_ReadNw");
            // Every piece seeks afresh, because a bounced piece leaves the kit a full sector on
            // while m_BytePosition may still lie inside that sector.
            if (ADXF_Seek(m_Handle, m_BytePosition / ADXF_SCT_SIZE, ADXF_SEEK_SET) < 0 ||
                ADXF_ReadNw(m_Handle, m_PieceSectors, m_PieceBounced ? m_Bounce : m_ReadDest) < 0) {
                return -1;
            }
            m_KitStatus = VOFS_ADX_STATUS_READING;
            m_PieceIssued = true;
            if (synch) VoAdxServerStepAndWait();
            return 0;
        }
        int32_t status = ADXF_GetStat(m_Handle);
        m_KitStatus = status;
        if (status == VOFS_ADX_STATUS_READING) {
            if (synch) VoAdxServerStepAndWait();
            return 0;
        }
        // Idle and finished both mean the transfer has ended; anything else left here is a
        // failure.
        if (status != VOFS_ADX_STATUS_IDLE && status != VOFS_ADX_STATUS_FINISH) {
            if (synch) {
                VoPrintInfo(status == VOFS_ADX_STATUS_ERROR ? "_execReadSynchLow: VOFS_ADX_STATUS_ERROR"
                                                            : "_execReadSynchLow: VOFS_ADX_STATUS_FATAL");
            }
            // Cleared so that a later call issues a new piece instead of polling the failed one.
            m_PieceIssued = false;
            return -1;
        }
        if (synch) {
            VoPrintInfo(status == VOFS_ADX_STATUS_IDLE ? "_execReadSynchLow: VOFS_ADX_STATUS_IDLE"
                                                       : "_execReadSynchLow: VOFS_ADX_STATUS_FINISH");
        }
        m_PieceIssued = false;
        // Fewer sectors than requested, as when reading past the end, fails the read before any of
        // the piece is counted.
        if (ADXF_GetNumReadSct(m_Handle) < m_PieceSectors) return -1;
        if (m_PieceBounced) std::memcpy(m_ReadDest, m_Bounce + m_PieceSkip, static_cast<size_t>(m_PieceLength));
        m_ReadDest += m_PieceLength;
        m_ReadLeft -= m_PieceLength;
        m_BytePosition += m_PieceLength;
    }
}

int32_t VoAdxFile::ReadRequest(bool synch) {
    if (ManagerNotLoaded()) return Fail(VOFS_ERROR_OPEN);
    // The transfer is set up only on the first call; later calls find m_Step at 1 and continue it.
    // An unaligned size is only warned about and is still read exactly.
    if (m_Step == 0) {
        if (m_Current.size % ADXF_SCT_SIZE != 0) {
            const char* path = GetPath() != nullptr ? GetPath() : "(no path)";
            if (m_Manager != nullptr) {
                VoPrintWarning("VoAdxFile warning: request read size is not sector aligned (%d bytes of %s entry %d).",
                               m_Current.size, path, m_Entry);
            } else {
                VoPrintWarning("VoAdxFile warning: request read size is not sector aligned (%d bytes of %s).",
                               m_Current.size, path);
            }
        }
        StartBytes(static_cast<uint8_t*>(m_Current.buffer), m_Current.size);
        m_Step = 1;
    }
    int32_t result = ReadBytes(synch);
    if (result < 0) return Fail(VOFS_ERROR_READ);
    return result;
}

int32_t VoAdxFile::ExecReadBuffered() {
    if (ManagerNotLoaded()) return Fail(VOFS_ERROR_OPEN);
    auto* record = static_cast<VoFileStreamRecord*>(m_Current.buffer);
    if (!m_ChunkActive) {
        // The end is noticed on the call after the last chunk, because a finished chunk returns 0.
        if (record->remaining <= 0) return 1;
        uint32_t space = record->ring->GetFreeSpace();
        if (space == 0) return 0;
        // Free space is capped before the cast so that a huge value cannot turn negative. A chunk
        // size of 65536 with 40000 free and 100000 remaining reads 40000.
        int32_t count = std::min({record->chunkSize, static_cast<int32_t>(std::min<uint32_t>(space, INT32_MAX)),
                                  record->remaining});
        record->chunkLength = count;
        StartBytes(record->Data(), count);
        m_ChunkActive = true;
    }
    int32_t result = ReadBytes(false);
    if (result < 0) {
        m_ChunkActive = false;
        return Fail(VOFS_ERROR_READ);
    }
    if (result == 0) return 0;
    m_ChunkActive = false;
    // The chunk was sized to the space free before the read, so it fits as long as nothing else
    // writes to the ring meanwhile.
    record->ring->Write(record->Data(), static_cast<uint32_t>(record->chunkLength));
    record->remaining -= record->chunkLength;
    return 0;
}
