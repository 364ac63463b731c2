// VoFileBase: a file back end whose every operation is a queued request. An executor pass runs
// the current request's step procedure, which may call one resumable primitive (open, size,
// seek, read, write) as a sub-step; a primitive that has to wait returns 0 and is called again on
// a later pass. The file server runs one pass per open file and frame; synchronous requests run
// passes themselves until the file is idle, at most VO_FILE_SYNCH_PASS_LIMIT of them.
#pragma once

#include <cstdint>

#include "framework/base/vo_base.h"

class VoFileServer;
class VoHeap;
class VoFIFO;

inline constexpr uint32_t VO_TAG_FILE = VoMakeTag("FILE");

// Error codes kept in the last-error word.
inline constexpr int32_t VOFS_ERROR_BAD_STEP = 1;
inline constexpr int32_t VOFS_ERROR_SUBSTEP = 3;
inline constexpr int32_t VOFS_ERROR_ALLOC = 4;
inline constexpr int32_t VOFS_ERROR_OPEN = 10;
inline constexpr int32_t VOFS_ERROR_SIZE = 11;
inline constexpr int32_t VOFS_ERROR_READ = 12;
inline constexpr int32_t VOFS_ERROR_SEEK = 13;
inline constexpr int32_t VOFS_ERROR_WRITE = 14;

inline constexpr int16_t VOFS_EXEC_UNLINKED = 0;
inline constexpr int16_t VOFS_EXEC_IDLE = 1;
inline constexpr int16_t VOFS_EXEC_RUNNING = 2;

// Passes a synchronous request may take before it gives up with the waiting primitive's code.
inline constexpr int32_t VO_FILE_SYNCH_PASS_LIMIT = 1000;

// The record of a stream request: the chunk data starts at byte 64 and holds chunkSize bytes.
struct VoFileStreamRecord {
    int32_t remaining;
    int32_t chunkLength;
    int32_t chunkSize;
    int32_t reserved;
    VoFIFO* ring;
    uint8_t pad[40];
    uint8_t* Data() { return reinterpret_cast<uint8_t*>(this) + 64; }
};
static_assert(sizeof(VoFileStreamRecord) == 64);
inline constexpr uint32_t VOFS_STREAM_RECORD_EXTRA = 68;

class VoFileBase : public VoBase {
public:
    using Procedure = int32_t (VoFileBase::*)();

    struct Request {
        Procedure procedure;
        void* heap;  // VoHeap* of a load, VoFIFO* of a stream, else null
        void* buffer;
        int32_t offset;
        int32_t size;
        Request* next;
    };

    VoFileBase(const char* assign, const char* fileName);
    ~VoFileBase() override;

    // Direct close; 1 when closed.
    virtual int32_t Close() = 0;

    // Requests. Asynchronous ones return 1 when queued; synchronous ones 1 when the file ended
    // without the error bit. 0 when the record cannot be allocated or the file has no server.
    int32_t OpenReadAsync();
    int32_t OpenReadSynch();
    int32_t ReadAsync(void* buffer, int32_t offset, int32_t size);
    int32_t ReadSynch(void* buffer, int32_t offset, int32_t size);
    int32_t LoadAsync(VoHeap* heap, int32_t offset, int32_t size);
    int32_t LoadSynch(VoHeap* heap, int32_t offset, int32_t size);
    int32_t StreamAsync(VoFIFO* ring, int32_t chunkSize);
    int32_t WriteAsync(const void* buffer, int32_t offset, int32_t size);
    int32_t WriteSynch(const void* buffer, int32_t offset, int32_t size);

    // One executor pass; 1.
    int32_t Execute();
    void ClearQueue();
    bool IsOpen() const { return m_OpenFlag != 0; }
    bool HasQueuedRequests() const { return m_Queue != nullptr; }
    void SetLastError(int32_t code) { m_LastError = code; }
    int32_t GetLastError() const { return m_LastError; }
    int32_t GetSize() const { return m_FileSize; }
    int32_t GetByteSize() const { return m_ByteSize; }
    void* GetLoadedBuffer() const { return m_LoadedBuffer; }
    const char* GetPath() const { return m_Path; }
    int32_t GetDeviceType() const { return m_DeviceType; }
    int16_t GetExecState() const { return m_ExecState; }

    // The file server's list.
    VoFileBase* GetNextFile() const { return m_NextFile; }
    VoFileBase* GetPreviousFile() const { return m_PreviousFile; }
    void SetNextFile(VoFileBase* file) { m_NextFile = file; }
    void SetPreviousFile(VoFileBase* file) { m_PreviousFile = file; }
    void DetachFromServer() { m_FileServer = nullptr; }

protected:
    // Resumable primitives: read the current request and the step counter; 1 when finished, 0
    // to be called again. Failures go through Fail, which reports the step finished.
    virtual int32_t ExecOpenRead() = 0;
    virtual int32_t ExecOpenWrite() = 0;
    virtual int32_t ExecGetSize() = 0;
    virtual int32_t ExecRead() = 0;
    virtual int32_t ExecWrite() = 0;
    virtual int32_t ExecReadBuffered() = 0;
    virtual int32_t ExecSeek() = 0;
    virtual int32_t ExecOpenReadSynchLow() = 0;
    virtual int32_t ExecOpenWriteSynchLow() = 0;
    virtual int32_t ExecGetSizeSynchLow() = 0;
    virtual int32_t ExecReadSynchLow() = 0;
    virtual int32_t ExecWriteSynchLow() = 0;
    virtual int32_t ExecSeekSynchLow() = 0;

    // Sets the error bit and code, drops the queue and ends the current request; returns 1.
    int32_t Fail(int32_t code);
    // Starts a primitive as a sub-step with the given request fields; 0, or Fail(3) when one is
    // already running.
    int32_t CallSubStep(Procedure primitive, void* heap, void* buffer, int32_t offset, int32_t size);
    void FreeLoadedBuffer();

    int16_t m_ExecState = VOFS_EXEC_UNLINKED;
    int16_t m_OpenFlag = 0;
    VoFileBase* m_NextFile = nullptr;
    VoFileBase* m_PreviousFile = nullptr;
    char* m_Path = nullptr;
    void* m_LoadedBuffer = nullptr;
    bool m_LoadedBufferOwned = false;  // false for a caller's heap block: it is the caller's
    int32_t m_FileSize = -1;
    int32_t m_ByteSize = -1;
    int32_t m_DeviceType = -1;
    VoFileServer* m_FileServer = nullptr;
    Request* m_Queue = nullptr;
    int32_t m_Step = 0;
    Request m_Current{};
    int32_t m_CallDepth = 0;
    int32_t m_SavedStep = 0;
    Request m_Saved{};

private:
    int32_t AddRequest(Procedure procedure, void* heap, void* buffer, int32_t offset, int32_t size, bool synch);
    bool BeginNextRequest();
    void GiveUpWaiting();
    int32_t WaitingErrorCode() const;

    int32_t ProcOpenAndSizeAsync();
    int32_t ProcOpenAndSizeSynch();
    int32_t ProcReadAsync();
    int32_t ProcReadSynch();
    int32_t ProcLoadAsync();
    int32_t ProcLoadSynch();
    int32_t ProcStream();
    int32_t ProcWriteAsync();
    int32_t ProcWriteSynch();

    struct Primitives {
        Procedure open;
        Procedure size;
        Procedure seek;
        Procedure read;
    };
    static Primitives PrimitivesFor(bool synch);

    int32_t OpenAndSizeSteps(bool synch);
    // Steps 0 to 2 of reads and loads: open when needed, size when unknown, then the range
    // check. -1 once the range is ready, else the value the procedure returns.
    int32_t PrepareRange(bool synch);
    int32_t ReadSteps(bool synch);
    int32_t LoadSteps(bool synch);
    int32_t WriteSteps(bool synch);
};
