/*
 * Reads the header block of a movie from an archive, a file or memory and has the CRI library
 * extract its information. For the two file modes the caller first provides a buffer, then calls
 * StartRead() and repeats Update() until GetResult() returns non-null; the memory mode brings its
 * own buffer and finishes inside StartRead(). Flags carry the state: ready means a buffer is set,
 * busy a read is running, has-data the header has arrived and done the result is valid. A failed
 * flag blocks every later step.
 */
#include "sound/movie/ml_sfd_analyze.h"

#include <cstring>

#include "app/app_alloc.h"
#include "framework/base/vo_debug.h"
#include "framework/cri/vo_adx_file.h"
#include "framework/memory/vo_heap.h"
#include "framework/memory/vo_memory.h"

namespace {

char* AnalyzeCopyText(const char* text) {
    const size_t length = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(App_Alloc(length));
    if (copy != nullptr) std::memcpy(copy, text, length);
    return copy;
}

}  // namespace

MlSfdAnalyze::MlSfdAnalyze(VoAfsManager* partitionManager, int32_t fileNumber) : m_Mode(MLSFD_ANALYZE_AFS) {
    m_Tag = MLSFD_TAG_ANALYZE;
    m_PartitionManager = partitionManager;
    m_FileNumber = fileNumber;
    if (partitionManager == nullptr) AddFlags(VO_FLAG_FAILED);
}

MlSfdAnalyze::MlSfdAnalyze(const char* directory, const char* fileName) : m_Mode(MLSFD_ANALYZE_FILE) {
    m_Tag = MLSFD_TAG_ANALYZE;
    if (fileName == nullptr) {
        AddFlags(VO_FLAG_FAILED);
        return;
    }
    m_Directory = AnalyzeCopyText(directory != nullptr ? directory : "");
    m_FileName = AnalyzeCopyText(fileName);
    if (m_Directory == nullptr || m_FileName == nullptr) AddFlags(VO_FLAG_FAILED);
}

MlSfdAnalyze::MlSfdAnalyze(const void* data, int32_t size) : m_Mode(MLSFD_ANALYZE_MEMORY) {
    m_Tag = MLSFD_TAG_ANALYZE;
    if (data == nullptr || size < MLSFD_HEADER_SIZE) {
        AddFlags(VO_FLAG_FAILED);
        return;
    }
    m_Buffer = static_cast<uint8_t*>(const_cast<void*>(data));
    // Only the header part is used, however large the data is. The ownership flag stays unset, so
    // FreeBuffer() won't free the caller's memory.
    m_BufferSize = MLSFD_HEADER_SIZE;
    AddFlags(VO_FLAG_READY | MLSFD_ANALYZE_HAS_DATA);
}

MlSfdAnalyze::~MlSfdAnalyze() {
    // The file object goes first because its asynchronous read may still be writing into the
    // buffer.
    DropFile();
    FreeBuffer();
    App_Free(m_Directory);
    App_Free(m_FileName);
    m_Tag = VO_TAG_DEAD;
}

void MlSfdAnalyze::FreeBuffer() {
    if ((m_Flags & MLSFD_ANALYZE_OWNS_BUFFER) && m_Buffer != nullptr) {
        // A buffer from SetBufferFromHeap() goes back to its heap, one from AllocBuffer() to the
        // framework memory.
        if (m_BufferHeap != nullptr)
            m_BufferHeap->Free(m_Buffer, 0);
        else
            VoMemFree(m_Buffer);
    }
    m_Buffer = nullptr;
    m_BufferHeap = nullptr;
    m_Flags &= ~(MLSFD_ANALYZE_OWNS_BUFFER | VO_FLAG_READY);
}

void MlSfdAnalyze::DropFile() {
    delete m_File;
    m_File = nullptr;
}

int32_t MlSfdAnalyze::SetBufferFromHeap(VoHeap* heap) {
    if (IsFailed() || heap == nullptr) return 0;
    // A buffer already in place is kept and reported as success; the heap passed in is then not
    // used.
    if (BufferReady()) return 1;
    m_Buffer = static_cast<uint8_t*>(heap->Alloc(MLSFD_HEADER_SIZE, 0));
    if (m_Buffer == nullptr) return 0;
    m_BufferHeap = heap;
    m_BufferSize = MLSFD_HEADER_SIZE;
    AddFlags(VO_FLAG_READY | MLSFD_ANALYZE_OWNS_BUFFER);
    return 1;
}

// The caller keeps ownership. The buffer must hold MLSFD_HEADER_SIZE bytes and stay valid until
// the analysis is done.
int32_t MlSfdAnalyze::SetBuffer(void* buffer) {
    if (IsFailed() || buffer == nullptr) return 0;
    if (BufferReady()) return 1;
    m_Buffer = static_cast<uint8_t*>(buffer);
    m_BufferSize = MLSFD_HEADER_SIZE;
    AddFlags(VO_FLAG_READY);
    return 1;
}

int32_t MlSfdAnalyze::AllocBuffer() {
    if (IsFailed()) return 0;
    if (BufferReady()) return 1;
    m_Buffer = static_cast<uint8_t*>(VoMemAllocAligned(MLSFD_HEADER_SIZE, 64));
    if (m_Buffer == nullptr) return 0;
    m_BufferSize = MLSFD_HEADER_SIZE;
    AddFlags(VO_FLAG_READY | MLSFD_ANALYZE_OWNS_BUFFER);
    return 1;
}

int32_t MlSfdAnalyze::StartRead() {
    if (IsFailed() || !BufferReady()) return 0;
    // Calling again during a read or after the result is in counts as success and starts nothing
    // new.
    if (IsBusy() || (m_Flags & MLSFD_ANALYZE_DONE)) return 1;
    switch (m_Mode) {
        case MLSFD_ANALYZE_MEMORY:
            // The constructor has already set the has-data flag, so this call parses the header at
            // once.
            Update();
            return 1;
        case MLSFD_ANALYZE_FILE: m_File = new VoAdxFile(m_Directory, m_FileName, 0); break;
        case MLSFD_ANALYZE_AFS: m_File = new VoAdxFile(m_PartitionManager, m_FileNumber); break;
        default:
            VoPrintError("[mlsfd]err: MlSfdAnalyze unknown mode.<mode=%d>\n", m_Mode);
            AddFlags(VO_FLAG_FAILED);
            return 0;
    }
    // A file shorter than a header read still analyses: the rest of the buffer reads as zeros.
    std::memset(m_Buffer, 0, size_t(m_BufferSize));
    if (m_File->IsFailed() || m_File->ReadAsync(m_Buffer, 0, m_BufferSize) == 0) {
        DropFile();
        AddFlags(VO_FLAG_FAILED);
        return 0;
    }
    AddFlags(VO_FLAG_BUSY);
    return 1;
}

void MlSfdAnalyze::Update() {
    if (IsFailed() || (m_Flags & MLSFD_ANALYZE_DONE) || !BufferReady()) return;
    if (IsBusy()) {
        if (m_File == nullptr) return;
        if (m_File->IsFailed()) {
            // A failed read starts over; a refused restart leaves the analyser failed.
            DropFile();
            // Busy must be cleared before StartRead(), which would otherwise take the failed read
            // for a running one and return.
            ClearFlags(VO_FLAG_BUSY);
            StartRead();
            return;
        }
        if (m_File->IsBusy()) return;
        DropFile();
        ClearFlags(VO_FLAG_BUSY);
        // Control falls through to the parsing below, so the result is there in the same call that
        // sees the read finish.
        AddFlags(MLSFD_ANALYZE_HAS_DATA);
    }
    if (m_Flags & MLSFD_ANALYZE_HAS_DATA) {
        // The result is stored in the object, so the header buffer can be given up right after
        // this call.
        mwPlyGetHdrInf(m_Buffer, m_BufferSize, &m_Result);
        FreeBuffer();
        AddFlags(MLSFD_ANALYZE_DONE);
    }
}

// The pointer refers to a member and is valid only as long as the analyser exists.
const MwsfdHdrInf* MlSfdAnalyze::GetResult() const {
    return (m_Flags & MLSFD_ANALYZE_DONE) ? &m_Result : nullptr;
}
