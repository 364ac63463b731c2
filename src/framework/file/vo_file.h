// VoFile: the facade game code opens files with. It picks the back end that serves the path's
// assign (host files or the sound kit's file system) and forwards every request to it; a
// failure sticks until the next request.
#pragma once

#include <cstdint>

#include "framework/file/vo_file_base.h"

class VoFile {
public:
    VoFile(const char* assign, const char* fileName, int32_t partitionId = 0);
    virtual ~VoFile();
    VoFile(const VoFile&) = delete;
    VoFile& operator=(const VoFile&) = delete;

    virtual void DeleteThis() { delete this; }

    int32_t IsError();
    int32_t GetLastError() const;
    int32_t GetSize() const;
    int32_t GetByteSize() const;
    void* GetLoadedBuffer() const;
    VoFileBase* GetBackend() const { return m_Backend; }
    int32_t GetBackendType() const { return m_BackendType; }

    int32_t OpenReadAsync();
    int32_t OpenReadSynch();
    int32_t ReadAsync(void* buffer, int32_t offset, int32_t size);
    int32_t ReadSynch(void* buffer, int32_t offset, int32_t size);
    int32_t LoadAsync(VoHeap* heap, int32_t offset, int32_t size);
    int32_t LoadSynch(VoHeap* heap, int32_t offset, int32_t size);
    int32_t StreamAsync(VoFIFO* ring, int32_t chunkSize);
    int32_t WriteAsync(const void* buffer, int32_t offset, int32_t size);
    int32_t WriteSynch(const void* buffer, int32_t offset, int32_t size);

    // The names other parts of the game use for the same operations.
    int32_t ReadAllAsync(VoHeap* heap, int32_t offset, void* /*unused*/) { return LoadAsync(heap, offset, 0); }
    void* GetData() const { return GetLoadedBuffer(); }
    int32_t GetSizeByte() const { return GetByteSize(); }

private:
    VoFileBase* m_Backend = nullptr;
    int32_t m_BackendType = 0;
    int32_t m_StickyError = 0;
};
