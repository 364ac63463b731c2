// The request queue and the executor of VoFileBase.
#include "framework/file/vo_file_base.h"

#include <cstring>

#include "app/app_alloc.h"
#include "framework/base/vo_debug.h"
#include "framework/file/vo_file_server.h"
#include "framework/memory/vo_memory.h"

// A file that fails here stays in VOFS_EXEC_UNLINKED, so AddRequest turns down its requests.
// Linking waits until the path is resolved.
VoFileBase::VoFileBase(const char* assign, const char* fileName) {
    m_Tag = VO_TAG_FILE;
    VoFileServer* server = VoFileServerGet();
    if (server == nullptr) {
        VoPrintWarning("File server does not exist.");
        m_Flags |= VO_FLAG_FAILED;
        return;
    }
    m_DeviceType = server->ResolvePath(&m_Path, assign, fileName);
    if (m_DeviceType < 0 || m_Path == nullptr) {
        m_DeviceType = -1;
        m_Flags |= VO_FLAG_FAILED;
        return;
    }
    m_FileServer = server;
    server->LinkFile(this);
    m_ExecState = VOFS_EXEC_IDLE;
}

VoFileBase::~VoFileBase() {
    // The server has to let go of the file before its queue and path are freed, since it runs
    // passes on linked files. The pointer is null when the file was never linked or was detached.
    if (m_FileServer != nullptr) m_FileServer->UnlinkFile(this);
    ClearQueue();
    App_Free(m_Path);
    m_Path = nullptr;
    FreeLoadedBuffer();
    m_Tag = VO_TAG_DEAD;
}

void VoFileBase::ClearQueue() {
    while (m_Queue != nullptr) {
        Request* next = m_Queue->next;
        App_Free(m_Queue);
        m_Queue = next;
    }
}

void VoFileBase::FreeLoadedBuffer() {
    if (m_LoadedBuffer != nullptr && m_LoadedBufferOwned) App_Free(m_LoadedBuffer);
    m_LoadedBuffer = nullptr;
    m_LoadedBufferOwned = false;
}

// A depth of 0 makes Execute end the whole request instead of returning to the procedure that
// started the sub-step. Requests queued behind the failed one are dropped with it.
int32_t VoFileBase::Fail(int32_t code) {
    m_Flags |= VO_FLAG_FAILED;
    m_LastError = code;
    ClearQueue();
    m_CallDepth = 0;
    return 1;
}

// Saves the calling procedure so that Execute can resume it when the primitive is done. The step
// is saved as it stands: a procedure that is to go on at step 2 must set m_Step to 2 before this
// call. There is a single save slot, hence the error for a second level.
int32_t VoFileBase::CallSubStep(Procedure primitive, void* heap, void* buffer, int32_t offset, int32_t size) {
    if (m_CallDepth != 0) return Fail(VOFS_ERROR_SUBSTEP);
    m_Saved = m_Current;
    m_SavedStep = m_Step;
    m_Current.procedure = primitive;
    m_Current.heap = heap;
    m_Current.buffer = buffer;
    m_Current.offset = offset;
    m_Current.size = size;
    m_Current.next = nullptr;
    m_Step = 0;
    m_CallDepth = 1;
    return 0;
}

// Appends at the tail, so requests run in the order they were made. Clearing the failed bit here
// also wipes an earlier request's failure that nobody has read yet.
int32_t VoFileBase::AddRequest(Procedure procedure, void* heap, void* buffer, int32_t offset, int32_t size,
                               bool synch) {
    m_Flags &= ~(VO_FLAG_FAILED | VO_FLAG_BUSY);
    if (m_ExecState == VOFS_EXEC_UNLINKED) {
        // No server would ever run the request: fail it now instead of leaving the file busy.
        VoPrintWarning("file is not ready.");
        m_Flags |= VO_FLAG_FAILED;
        m_LastError = VOFS_ERROR_OPEN;
        return 0;
    }
    m_Flags |= VO_FLAG_BUSY;
    auto* request = static_cast<Request*>(App_Alloc(sizeof(Request)));
    if (request == nullptr) {
        VoPrintWarning("alloc fail.");
        m_Flags &= ~VO_FLAG_BUSY;
        return 0;
    }
    request->procedure = procedure;
    request->heap = heap;
    request->buffer = buffer;
    request->offset = offset;
    request->size = size;
    request->next = nullptr;
    Request** tail = &m_Queue;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = request;
    if (!synch) return 1;

    int32_t passes = 0;
    // Execute returns 1 on every path, so it is the busy bit that ends this loop. Execute clears
    // it only once the queue is empty, so requests queued earlier run first and count against the
    // same pass limit.
    while (Execute() != 0 && (m_Flags & VO_FLAG_BUSY) != 0) {
        if (++passes >= VO_FILE_SYNCH_PASS_LIMIT) {
            GiveUpWaiting();
            break;
        }
    }
    m_Flags &= ~VO_FLAG_BUSY;
    return (m_Flags & VO_FLAG_FAILED) != 0 ? 0 : 1;
}

// While a sub-step waits, m_Current holds the primitive itself, so its pointer tells the
// operation: a pending ExecSeek gives 13. A procedure that waits without a sub-step gives
// VOFS_ERROR_BAD_STEP.
int32_t VoFileBase::WaitingErrorCode() const {
    Procedure p = m_Current.procedure;
    if (p == &VoFileBase::ExecOpenRead || p == &VoFileBase::ExecOpenReadSynchLow || p == &VoFileBase::ExecOpenWrite ||
        p == &VoFileBase::ExecOpenWriteSynchLow) {
        return VOFS_ERROR_OPEN;
    }
    if (p == &VoFileBase::ExecGetSize || p == &VoFileBase::ExecGetSizeSynchLow) return VOFS_ERROR_SIZE;
    if (p == &VoFileBase::ExecRead || p == &VoFileBase::ExecReadSynchLow || p == &VoFileBase::ExecReadBuffered) {
        return VOFS_ERROR_READ;
    }
    if (p == &VoFileBase::ExecSeek || p == &VoFileBase::ExecSeekSynchLow) return VOFS_ERROR_SEEK;
    if (p == &VoFileBase::ExecWrite || p == &VoFileBase::ExecWriteSynchLow) return VOFS_ERROR_WRITE;
    return VOFS_ERROR_BAD_STEP;
}

void VoFileBase::GiveUpWaiting() {
    int32_t code = WaitingErrorCode();
    VoPrintWarning("VoFile: synchronous request gave up after %d passes on %s (error %d).", VO_FILE_SYNCH_PASS_LIMIT,
                   m_Path != nullptr ? m_Path : "", code);
    // Closing drops whatever the back end still has in flight into the caller's buffer.
    Close();
    Fail(code);
    // Fail leaves the state at running, and the next Execute would then resume the abandoned
    // request. The busy bit is cleared by AddRequest after its loop.
    m_ExecState = VOFS_EXEC_IDLE;
}

bool VoFileBase::BeginNextRequest() {
    Request* request = m_Queue;
    if (request == nullptr) return false;
    m_Queue = request->next;
    m_Current = *request;
    m_Current.next = nullptr;
    App_Free(request);
    m_Flags |= VO_FLAG_BUSY;
    m_CallDepth = 0;
    m_Step = 0;
    return true;
}

// Goes on until something has to wait or the queue is empty. For example, a procedure starts a
// read and returns 0; the depth went from 0 to 1, so the read is called at once. If it returns 0,
// the pass ends. On a later pass it returns 1, and the procedure continues at its saved step
// within that pass.
int32_t VoFileBase::Execute() {
    if (m_ExecState == VOFS_EXEC_IDLE && !BeginNextRequest()) return 1;
    if (m_ExecState != VOFS_EXEC_IDLE && m_ExecState != VOFS_EXEC_RUNNING) return 1;
    for (;;) {
        m_ExecState = VOFS_EXEC_RUNNING;
        int32_t depth = m_CallDepth;
        if ((this->*m_Current.procedure)() != 0) {
            if (m_CallDepth == 1) {
                m_Current = m_Saved;
                m_Step = m_SavedStep;
                m_CallDepth = 0;
                continue;
            }
            // Busy stays set while requests remain, so a caller polling it waits for the whole
            // queue.
            if (m_Queue == nullptr) m_Flags &= ~VO_FLAG_BUSY;
            m_ExecState = VOFS_EXEC_IDLE;
            if (!BeginNextRequest()) return 1;
            continue;
        }
        // An unchanged depth means that the current procedure is waiting.
        if (m_CallDepth == depth) return 1;
    }
}

int32_t VoFileBase::OpenReadAsync() {
    return AddRequest(&VoFileBase::ProcOpenAndSizeAsync, nullptr, nullptr, 0, 0, false);
}

int32_t VoFileBase::OpenReadSynch() {
    return AddRequest(&VoFileBase::ProcOpenAndSizeSynch, nullptr, nullptr, 0, 0, true);
}

int32_t VoFileBase::ReadAsync(void* buffer, int32_t offset, int32_t size) {
    return AddRequest(&VoFileBase::ProcReadAsync, nullptr, buffer, offset, size, false);
}

int32_t VoFileBase::ReadSynch(void* buffer, int32_t offset, int32_t size) {
    VoPrintInfo("ReadSynch: _addRequest()");
    int32_t result = AddRequest(&VoFileBase::ProcReadSynch, nullptr, buffer, offset, size, true);
    VoPrintInfo("ReadSynch: _executeMain() finished");
    return result;
}

int32_t VoFileBase::LoadAsync(VoHeap* heap, int32_t offset, int32_t size) {
    return AddRequest(&VoFileBase::ProcLoadAsync, heap, nullptr, offset, size, false);
}

int32_t VoFileBase::LoadSynch(VoHeap* heap, int32_t offset, int32_t size) {
    return AddRequest(&VoFileBase::ProcLoadSynch, heap, nullptr, offset, size, true);
}

// The ring travels in the heap field and the chunk size in the size field. The ring must live
// until the request ends.
int32_t VoFileBase::StreamAsync(VoFIFO* ring, int32_t chunkSize) {
    return AddRequest(&VoFileBase::ProcStream, ring, nullptr, 0, chunkSize, false);
}

// Request has one non-const buffer pointer for both directions, hence the cast. The data is not
// copied here and must stay valid until the write ends.
int32_t VoFileBase::WriteAsync(const void* buffer, int32_t offset, int32_t size) {
    return AddRequest(&VoFileBase::ProcWriteAsync, nullptr, const_cast<void*>(buffer), offset, size, false);
}

int32_t VoFileBase::WriteSynch(const void* buffer, int32_t offset, int32_t size) {
    return AddRequest(&VoFileBase::ProcWriteSynch, nullptr, const_cast<void*>(buffer), offset, size, true);
}
