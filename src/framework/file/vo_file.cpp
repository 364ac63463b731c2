/*
 * Chooses a back end from the device part of the assign and passes requests on to it. The
 * constructor makes that choice once; without a back end, requests return 0 and IsError returns 1.
 * Every request clears the sticky error before it is forwarded, so the outcome of one request has
 * to be read before the next is made.
 */
#include "framework/file/vo_file.h"

#include "framework/base/vo_debug.h"
#include "framework/cri/vo_adx_file.h"
#include "framework/file/vo_file_server.h"
#include "framework/file/vo_std_file.h"

VoFile::VoFile(const char* assign, const char* fileName, int32_t partitionId) {
    VoFileServer* server = VoFileServerGet();
    if (server == nullptr) {
        VoPrintWarning("File server does not exist.");
        m_StickyError = 1;
        return;
    }
    if (assign == nullptr) assign = "";
    char name[VOFS_ASSIGN_NAME_MAX + 2];
    int32_t length = 0;
    // Stops after VOFS_ASSIGN_NAME_MAX + 1 characters. A '+' found within the limit therefore
    // still leaves room in name for itself and the terminator: "data+bgm" gives the device name
    // "data+".
    while (length <= VOFS_ASSIGN_NAME_MAX && assign[length] != '\0' && assign[length] != '+') {
        name[length] = assign[length];
        ++length;
    }
    if (length <= VOFS_ASSIGN_NAME_MAX && assign[length] == '+') {
        name[length] = '+';
        name[length + 1] = '\0';
        m_BackendType = server->GetBackendType(name);
    } else if (length <= VOFS_ASSIGN_NAME_MAX) {
        VoPrintWarning("caution: no device name.");
        m_BackendType = VOFS_BACKEND_WIN32;
    } else {
        VoPrintWarning("Device letter is too long.");
        m_StickyError = 1;
        return;
    }

    if (m_BackendType == VOFS_BACKEND_ADX) {
        m_Backend = new VoAdxFile(assign, fileName, 0);
    } else if (m_BackendType == VOFS_BACKEND_ROFS) {
        // Only this type uses partitionId; the ADX branch passes 0 whatever the caller gave.
        m_Backend = new VoAdxFile(assign, fileName, partitionId);
    } else {
        m_Backend = new VoStdFile(assign, fileName);
    }
    if (m_Backend == nullptr || m_Backend->IsFailed()) {
        VoPrintWarning("Creating VoFile was failed.");
        m_StickyError = 1;
    }
}

VoFile::~VoFile() {
    if (m_Backend != nullptr) m_Backend->DeleteThis();
    m_Backend = nullptr;
}

// Latches the back end's failed bit in m_StickyError; having no back end also counts as an error.
int32_t VoFile::IsError() {
    if (m_StickyError != 0) return 1;
    if (m_Backend == nullptr) return 1;
    if (m_Backend->IsFailed()) {
        m_StickyError = 1;
        return 1;
    }
    return 0;
}

// Queueing a request does not reset this code, so it is meaningful only while IsError returns 1.
int32_t VoFile::GetLastError() const {
    return m_Backend == nullptr ? 1 : m_Backend->GetLastError();
}

// The back end holds -1 until the size is known, which reads as 0 here, just like an empty file.
int32_t VoFile::GetSize() const {
    return m_Backend == nullptr || m_Backend->GetSize() < 0 ? 0 : m_Backend->GetSize();
}

int32_t VoFile::GetByteSize() const {
    return m_Backend == nullptr || m_Backend->GetByteSize() < 0 ? 0 : m_Backend->GetByteSize();
}

// The back end's destructor frees this buffer unless it belongs to the caller's heap, so the
// pointer must not be used after the file is gone.
void* VoFile::GetLoadedBuffer() const {
    return m_Backend == nullptr ? nullptr : m_Backend->GetLoadedBuffer();
}

int32_t VoFile::OpenReadAsync() {
    if (m_Backend == nullptr) return 0;
    m_StickyError = 0;
    return m_Backend->OpenReadAsync();
}

int32_t VoFile::OpenReadSynch() {
    if (m_Backend == nullptr) return 0;
    m_StickyError = 0;
    return m_Backend->OpenReadSynch();
}

// Only the pointer is queued, so the buffer must stay valid until the read ends.
int32_t VoFile::ReadAsync(void* buffer, int32_t offset, int32_t size) {
    if (m_Backend == nullptr) return 0;
    m_StickyError = 0;
    return m_Backend->ReadAsync(buffer, offset, size);
}

int32_t VoFile::ReadSynch(void* buffer, int32_t offset, int32_t size) {
    if (m_Backend == nullptr) return 0;
    m_StickyError = 0;
    return m_Backend->ReadSynch(buffer, offset, size);
}

int32_t VoFile::LoadAsync(VoHeap* heap, int32_t offset, int32_t size) {
    if (m_Backend == nullptr) return 0;
    m_StickyError = 0;
    return m_Backend->LoadAsync(heap, offset, size);
}

int32_t VoFile::LoadSynch(VoHeap* heap, int32_t offset, int32_t size) {
    if (m_Backend == nullptr) return 0;
    m_StickyError = 0;
    return m_Backend->LoadSynch(heap, offset, size);
}

int32_t VoFile::StreamAsync(VoFIFO* ring, int32_t chunkSize) {
    if (m_Backend == nullptr) return 0;
    m_StickyError = 0;
    return m_Backend->StreamAsync(ring, chunkSize);
}

int32_t VoFile::WriteAsync(const void* buffer, int32_t offset, int32_t size) {
    if (m_Backend == nullptr) return 0;
    m_StickyError = 0;
    return m_Backend->WriteAsync(buffer, offset, size);
}

int32_t VoFile::WriteSynch(const void* buffer, int32_t offset, int32_t size) {
    if (m_Backend == nullptr) return 0;
    m_StickyError = 0;
    return m_Backend->WriteSynch(buffer, offset, size);
}
