// Reads the first 20480 bytes of a movie (a file, an archive entry or memory) and lets the kit
// report its header: type, size, frame rate and audio layout, before a player is made.
#pragma once

#include <cstdint>

#include "framework/base/vo_base.h"
#include "platform/cri_movie/mwply.h"
#include "sound/movie/ml_sfd_base.h"

class VoAdxFile;
class VoAfsManager;
class VoHeap;

inline constexpr int32_t MLSFD_HEADER_SIZE = MWD_HDR_READ_SIZE;

inline constexpr int32_t MLSFD_ANALYZE_FILE = 0;
inline constexpr int32_t MLSFD_ANALYZE_AFS = 1;
inline constexpr int32_t MLSFD_ANALYZE_MEMORY = 2;

inline constexpr uint32_t MLSFD_ANALYZE_OWNS_BUFFER = 0x1u;
inline constexpr uint32_t MLSFD_ANALYZE_HAS_DATA = 0x2u;
inline constexpr uint32_t MLSFD_ANALYZE_DONE = 0x08000000u;

class MlSfdAnalyze : public VoBase {
public:
    MlSfdAnalyze(VoAfsManager* partitionManager, int32_t fileNumber);
    MlSfdAnalyze(const char* directory, const char* fileName);
    // The block must hold at least a whole header read.
    MlSfdAnalyze(const void* data, int32_t size);
    ~MlSfdAnalyze() override;

    int32_t SetBufferFromHeap(VoHeap* heap);
    int32_t SetBuffer(void* buffer);
    int32_t AllocBuffer();
    int32_t StartRead();
    void Update();
    // The result once the analysis is done, else null.
    const MwsfdHdrInf* GetResult() const;
    int32_t GetMode() const { return m_Mode; }

private:
    bool BufferReady() const { return (m_Flags & VO_FLAG_READY) != 0; }
    void FreeBuffer();
    void DropFile();

    int32_t m_Mode;
    char* m_Directory = nullptr;
    char* m_FileName = nullptr;
    VoAfsManager* m_PartitionManager = nullptr;
    int32_t m_FileNumber = -1;
    VoAdxFile* m_File = nullptr;
    uint8_t* m_Buffer = nullptr;
    int32_t m_BufferSize = 0;
    VoHeap* m_BufferHeap = nullptr;
    MwsfdHdrInf m_Result{};
};
