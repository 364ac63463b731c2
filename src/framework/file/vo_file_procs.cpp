// The request procedures of VoFileBase: open and size, read, load, stream and write.
#include <cstring>

#include "app/app_alloc.h"
#include "framework/base/vo_debug.h"
#include "framework/file/vo_file_base.h"
#include "framework/memory/vo_heap.h"

// Picks the sub-steps for a mode, so the open, size, read and load sequences are written once and
// serve both modes. The members are virtual, so a pointer taken here still reaches the back end's
// override when it is called.
VoFileBase::Primitives VoFileBase::PrimitivesFor(bool synch) {
    if (synch) {
        return {&VoFileBase::ExecOpenReadSynchLow, &VoFileBase::ExecGetSizeSynchLow, &VoFileBase::ExecSeekSynchLow,
                &VoFileBase::ExecReadSynchLow};
    }
    return {&VoFileBase::ExecOpenRead, &VoFileBase::ExecGetSize, &VoFileBase::ExecSeek, &VoFileBase::ExecRead};
}

// This and the entry points down to ProcWriteSynch only fix the mode flag. Progress is kept in
// m_Step, not in local variables, because a sequence returns between sub-steps and is entered
// again.
int32_t VoFileBase::ProcOpenAndSizeAsync() {
    return OpenAndSizeSteps(false);
}
int32_t VoFileBase::ProcOpenAndSizeSynch() {
    return OpenAndSizeSteps(true);
}
int32_t VoFileBase::ProcReadAsync() {
    return ReadSteps(false);
}
int32_t VoFileBase::ProcReadSynch() {
    return ReadSteps(true);
}
int32_t VoFileBase::ProcLoadAsync() {
    return LoadSteps(false);
}
int32_t VoFileBase::ProcLoadSynch() {
    return LoadSteps(true);
}
int32_t VoFileBase::ProcWriteAsync() {
    return WriteSteps(false);
}
int32_t VoFileBase::ProcWriteSynch() {
    return WriteSteps(true);
}

// Each case stores the next step before it returns through CallSubStep, so the next entry
// continues after that sub-step and does not repeat it. An m_Step outside 0 to 2 fails the
// request.
int32_t VoFileBase::OpenAndSizeSteps(bool synch) {
    Primitives p = PrimitivesFor(synch);
    switch (m_Step) {
        case 0:
            // A known size ends the request at once, even when the file is not open.
            if (m_FileSize >= 0) return 1;
            m_Step = 1;
            if (m_OpenFlag == 0) return CallSubStep(p.open, nullptr, nullptr, 0, 0);
            [[fallthrough]];
        case 1:
            m_Step = 2;
            return CallSubStep(p.size, nullptr, nullptr, 0, 0);
        case 2:
            return 1;
        default:
            return Fail(VOFS_ERROR_BAD_STEP);
    }
}

// The shared start of reading and loading, steps 0 to 2. It returns -1 when the file is open, the
// size known and the range settled; the callers pass a result of 0 or more straight up, because a
// sub-step was started or the request failed.
int32_t VoFileBase::PrepareRange(bool synch) {
    Primitives p = PrimitivesFor(synch);
    if (m_Step == 0) {
        m_Step = 1;
        if (m_OpenFlag == 0) return CallSubStep(p.open, nullptr, nullptr, 0, 0);
    }
    // A plain if and not a switch: when the file is already open, the same call goes on to the
    // size and then to the range check.
    if (m_Step == 1) {
        m_Step = 2;
        if (m_FileSize < 0) return CallSubStep(p.size, nullptr, nullptr, 0, 0);
    }
    int32_t offset = m_Current.offset;
    // The offset must lie inside the file, so an empty file fails here even at offset 0.
    if (offset < 0 || offset >= m_FileSize) {
        VoPrintWarning("bad seek point.");
        return Fail(VOFS_ERROR_SEEK);
    }
    int32_t rest = m_FileSize - offset;
    // Size 0 asks for everything up to the end of the file. For a file of 100 bytes and offset 30,
    // rest is 70: sizes 0 and 90 both become 70, while 20 stays 20.
    if (m_Current.size == 0) {
        m_Current.size = rest;
    } else if (m_Current.size < 0 || m_Current.size > rest) {
        VoPrintWarning("read request size is too large. limited to file-end.");
        m_Current.size = rest;
    }
    return -1;
}

// Step 3 is entered only from here, after PrepareRange has settled the range, so the read in case
// 3 can rely on a size that ends within the file.
int32_t VoFileBase::ReadSteps(bool synch) {
    Primitives p = PrimitivesFor(synch);
    if (m_Step <= 2) {
        int32_t result = PrepareRange(synch);
        if (result >= 0) return result;
        m_Step = 3;
        return CallSubStep(p.seek, nullptr, nullptr, m_Current.offset, 0);
    }
    switch (m_Step) {
        case 3:
            m_Step = 4;
            return CallSubStep(p.read, nullptr, m_Current.buffer, m_Current.offset, m_Current.size);
        case 4:
            return 1;
        default:
            return Fail(VOFS_ERROR_BAD_STEP);
    }
}

// Works like ReadSteps, but reads into a buffer allocated here once the file size is known.
int32_t VoFileBase::LoadSteps(bool synch) {
    Primitives p = PrimitivesFor(synch);
    if (m_Step <= 2) {
        int32_t result = PrepareRange(synch);
        if (result >= 0) return result;
        FreeLoadedBuffer();
        auto* heap = static_cast<VoHeap*>(m_Current.heap);
        // The buffer has room for the whole file even if the request covers only part of it. With
        // 100 bytes and offset 30, at most 70 bytes are read, and they land at the start of the
        // buffer.
        void* buffer = heap != nullptr ? heap->Alloc(static_cast<uint32_t>(m_FileSize), 0)
                                       : App_Alloc(static_cast<size_t>(m_FileSize));
        if (buffer == nullptr) {
            VoPrintWarning("File buffer alloc fail.");
            return Fail(VOFS_ERROR_ALLOC);
        }
        m_LoadedBuffer = buffer;
        // Only memory from App_Alloc is marked as owned; a buffer from the caller's heap is not.
        m_LoadedBufferOwned = heap == nullptr;
        m_Step = 3;
        return CallSubStep(p.seek, nullptr, nullptr, m_Current.offset, 0);
    }
    switch (m_Step) {
        case 3:
            m_Step = 4;
            return CallSubStep(p.read, nullptr, m_LoadedBuffer, m_Current.offset, m_Current.size);
        case 4:
            // The asynchronous load closes the file when the data is in; the synchronous one
            // leaves it open.
            if (!synch) Close();
            return 1;
        default:
            return Fail(VOFS_ERROR_BAD_STEP);
    }
}

// Streams the file through a ring buffer. The request's heap field carries the VoFIFO and its size
// field the chunk size, so neither has a default here, unlike in PrepareRange.
int32_t VoFileBase::ProcStream() {
    Primitives p = PrimitivesFor(false);
    switch (m_Step) {
        case 0:
            m_Step = 1;
            if (m_OpenFlag == 0) return CallSubStep(p.open, nullptr, nullptr, 0, 0);
            [[fallthrough]];
        case 1:
            m_Step = 2;
            if (m_FileSize < 0) return CallSubStep(p.size, nullptr, nullptr, 0, 0);
            [[fallthrough]];
        case 2: {
            if (m_Current.heap == nullptr || m_Current.size <= 0) {
                VoPrintWarning("File buffer alloc fail.");
                return Fail(VOFS_ERROR_ALLOC);
            }
            FreeLoadedBuffer();
            // One block holds the record and room for one chunk. Only the record is cleared, since
            // the chunk area is filled before it is copied to the ring.
            auto* record = static_cast<VoFileStreamRecord*>(
                App_Alloc(static_cast<size_t>(m_Current.size) + VOFS_STREAM_RECORD_EXTRA));
            if (record == nullptr) {
                VoPrintWarning("File buffer alloc fail.");
                return Fail(VOFS_ERROR_ALLOC);
            }
            std::memset(record, 0, sizeof(VoFileStreamRecord));
            record->remaining = m_FileSize;
            record->chunkSize = m_Current.size;
            record->ring = static_cast<VoFIFO*>(m_Current.heap);
            m_LoadedBuffer = record;
            m_LoadedBufferOwned = true;
            m_Step = 3;
            return CallSubStep(p.seek, nullptr, nullptr, m_Current.offset, 0);
        }
        case 3:
            m_Step = 4;
            // The record travels as the sub-step's buffer, which is where ExecReadBuffered looks
            // for it.
            return CallSubStep(&VoFileBase::ExecReadBuffered, m_Current.heap, m_LoadedBuffer, m_Current.offset,
                               m_Current.size);
        case 4:
            return 1;
        default:
            return Fail(VOFS_ERROR_BAD_STEP);
    }
}

// There is no size or seek step: the open and write sub-steps both receive the offset and size,
// and placing the data is left to the write.
int32_t VoFileBase::WriteSteps(bool synch) {
    Procedure open = synch ? &VoFileBase::ExecOpenWriteSynchLow : &VoFileBase::ExecOpenWrite;
    Procedure write = synch ? &VoFileBase::ExecWriteSynchLow : &VoFileBase::ExecWrite;
    switch (m_Step) {
        case 0:
            m_Step = 1;
            return CallSubStep(open, nullptr, nullptr, m_Current.offset, m_Current.size);
        case 1:
            m_Step = 2;
            return CallSubStep(write, nullptr, m_Current.buffer, m_Current.offset, m_Current.size);
        case 2:
            return 1;
        default:
            return Fail(VOFS_ERROR_BAD_STEP);
    }
}
