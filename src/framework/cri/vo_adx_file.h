// VoAdxFile: the back end over the sound kit's sector-based file system, for files by name or
// entries of an AFS partition. The kit reads whole sectors; this back end reads through its own
// sector buffer where a request starts or ends inside a sector, so callers get exactly the bytes
// they asked for at the byte position they asked for. The file size is whole sectors (the kit's
// sector count × 2048), the byte size exact; the bytes between read as zeros.
#pragma once

#include "framework/file/vo_file_base.h"
#include "platform/cri/adxf.h"

class VoAfsManager;

inline constexpr int32_t VOFS_ADX_STATUS_IDLE = 1;
inline constexpr int32_t VOFS_ADX_STATUS_READING = 2;
inline constexpr int32_t VOFS_ADX_STATUS_FINISH = 3;
inline constexpr int32_t VOFS_ADX_STATUS_ERROR = 4;
inline constexpr int32_t VOFS_ADX_STATUS_FATAL = -1;

class VoAdxFile : public VoFileBase {
public:
    VoAdxFile(VoAfsManager* manager, int32_t entry);
    VoAdxFile(const char* assign, const char* fileName, int32_t partitionId);
    ~VoAdxFile() override;

    int32_t Close() override;
    ADXF GetHandle() const { return m_Handle; }
    int32_t GetKitStatus() const { return m_KitStatus; }

protected:
    int32_t ExecOpenRead() override;
    int32_t ExecOpenWrite() override { return 1; }
    int32_t ExecGetSize() override;
    int32_t ExecRead() override { return ReadRequest(false); }
    int32_t ExecWrite() override { return 1; }
    int32_t ExecReadBuffered() override;
    int32_t ExecSeek() override;
    int32_t ExecOpenReadSynchLow() override;
    int32_t ExecOpenWriteSynchLow() override { return 1; }
    int32_t ExecGetSizeSynchLow() override { return ExecGetSize(); }
    int32_t ExecReadSynchLow() override { return ReadRequest(true); }
    int32_t ExecWriteSynchLow() override { return 1; }
    int32_t ExecSeekSynchLow() override { return ExecSeek(); }

private:
    bool ManagerNotLoaded() const;
    void ReleaseCount();
    int32_t ReadRequest(bool synch);
    // Moves count bytes from the byte position into dest, one kit read per piece: 1 done, 0 to
    // be called again, -1 failed.
    int32_t ReadBytes(bool synch);
    void StartBytes(uint8_t* dest, int32_t count);

    int32_t m_KitStatus = VOFS_ADX_STATUS_IDLE;
    ADXF m_Handle = nullptr;
    VoAfsManager* m_Manager = nullptr;
    int32_t m_PartitionId = -1;
    int32_t m_Entry = -1;
    int32_t m_NamedPartitionId = 0;
    bool m_Counted = false;  // the handle counts against the open-file limit
    int32_t m_BytePosition = 0;

    // The read in progress.
    uint8_t* m_ReadDest = nullptr;
    int32_t m_ReadLeft = 0;
    bool m_PieceIssued = false;
    bool m_PieceBounced = false;
    int32_t m_PieceSectors = 0;
    int32_t m_PieceSkip = 0;
    int32_t m_PieceLength = 0;
    bool m_ChunkActive = false;
    alignas(16) uint8_t m_Bounce[ADXF_SCT_SIZE];
};
