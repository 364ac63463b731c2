#include <cstdio>
#include <filesystem>
#include <string>

#include "effect/core/qmx_buffer_heap.h"
#include "effect/core/qmx_file_access.h"
#include "platform/win32/host_path.h"
#include "platform/win32/synch.h"
#include "platform/win32/thread.h"
#include "util/fs/files.h"

namespace {

std::string HostPath(const char* path) {
    return win32::ResolveHostPath(QmxStripScheme(path != nullptr ? path : "", "file://", 7));
}

// The outside program that shares the files under its named mutex does not exist here: with no
// mutex to open, every operation runs without waiting.
template <typename Operation>
DWORD UnderAccessMutex(Operation operation) {
    operation();
    return 0;
}

DWORD ReadThread(void* parameter) {
    auto* a = static_cast<QmxFcpCurrent::ThreadArguments*>(parameter);
    return UnderAccessMutex([a] { a->accessor->ReadSync(a->buffer, a->offset, a->size); });
}

DWORD WriteThread(void* parameter) {
    auto* a = static_cast<QmxFcpCurrent::ThreadArguments*>(parameter);
    return UnderAccessMutex([a] { a->accessor->WriteSync(a->buffer, a->size); });
}

DWORD SizeThread(void* parameter) {
    auto* a = static_cast<QmxFcpCurrent::ThreadArguments*>(parameter);
    return UnderAccessMutex([a] { a->accessor->GetSize(); });
}

}  // namespace

QmxFcpCurrent::QmxFcpCurrent(QmxFile* owner, const char* path, QmxFileCallback callback, uintptr_t userValue)
    : QmxFcpBase(owner, path, callback, userValue) {}

QmxFcpCurrent::~QmxFcpCurrent() {
    JoinThread();
}

void QmxFcpCurrent::JoinThread() {
    if (m_Thread == nullptr) return;
    WaitForSingleObject(m_Thread, INFINITE);
    CloseHandle(m_Thread);
    m_Thread = nullptr;
}

int32_t QmxFcpCurrent::ReadSync(void* buffer, uint32_t offset, uint32_t size) {
    m_Owner->BeginOperation();
    FreeOwnData();
    std::FILE* file = std::fopen(HostPath(m_Path).c_str(), "rb");
    bool ok = file != nullptr;
    if (ok && size == 0) {
        long length = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
        ok = length > 0 && static_cast<unsigned long>(length) <= UINT32_MAX;
        if (ok) size = static_cast<uint32_t>(length);
    }
    ok = ok && std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0;
    if (ok && buffer == nullptr) {
        m_OwnData = qmx::BufferAlloc(size);
        buffer = m_OwnData;
        ok = buffer != nullptr;
    }
    ok = ok && std::fread(buffer, size, 1, file) == 1;
    if (file != nullptr) std::fclose(file);
    if (!ok) {
        m_Owner->EndOperation(false);
        return 0;
    }
    m_DataSize = size;
    m_Owner->EndOperation(true);
    if (m_Callback != nullptr) m_Callback(m_UserValue);
    return 1;
}

int32_t QmxFcpCurrent::WriteSync(const void* buffer, uint32_t size) {
    m_Owner->BeginOperation();
    std::FILE* file = std::fopen(HostPath(m_Path).c_str(), "wb");
    bool ok = file != nullptr && buffer != nullptr && std::fwrite(buffer, size, 1, file) == 1;
    if (file != nullptr) ok = (std::fclose(file) == 0) && ok;
    m_Owner->EndOperation(ok);
    return ok ? 1 : 0;
}

uint32_t QmxFcpCurrent::GetSize() {
    m_Owner->BeginOperation();
    std::FILE* file = std::fopen(HostPath(m_Path).c_str(), "rb");
    uint32_t size = 0;
    if (file != nullptr) {
        long length = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : 0;
        std::fclose(file);
        if (length > 0 && static_cast<unsigned long>(length) <= UINT32_MAX) size = static_cast<uint32_t>(length);
        m_DataSize = size;
    }
    m_Owner->EndOperation(true);
    return size;
}

int32_t QmxFcpCurrent::StartThread(DWORD (*routine)(void*), void* buffer, uint32_t offset, uint32_t size) {
    // One operation at a time: a finished earlier thread is joined before the next starts.
    JoinThread();
    m_Owner->BeginOperation();
    m_Arguments = {this, buffer, offset, size};
    m_Thread = CreateThread(nullptr, 0, routine, &m_Arguments, 0, nullptr);
    if (m_Thread == nullptr) {
        m_Owner->EndOperation(false);
        return 0;
    }
    return 1;
}

int32_t QmxFcpCurrent::ReadAsync(void* buffer, uint32_t offset, uint32_t size) {
    return StartThread(ReadThread, buffer, offset, size);
}

int32_t QmxFcpCurrent::WriteAsync(const void* buffer, uint32_t size) {
    return StartThread(WriteThread, const_cast<void*>(buffer), 0, size);
}

int32_t QmxFcpCurrent::GetSizeAsync() {
    return StartThread(SizeThread, nullptr, 0, 0);
}

int32_t QmxFcpCurrent::CreateDirectory(const char* path) {
    return prj::fs_mkdir(HostPath(path), false) == 0 ? 1 : 0;
}

int32_t QmxFcpCurrent::RemoveDirectory(const char* path) {
    std::string host = HostPath(path);
    if (!prj::fs_is_directory(host)) return 0;
    std::error_code error;
    return std::filesystem::remove(host, error) && !error ? 1 : 0;
}

int32_t QmxFcpCurrent::DeleteTree(const char* path) {
    const char* stripped = QmxStripScheme(path != nullptr ? path : "", "file://", 7);
    if (*stripped == '\0') return 0;
    return prj::fs_remove_tree(HostPath(path), 1) == 0 ? 1 : 0;
}

QmxFcpBase* QmxOpenFileAccessor(QmxFile* file, const char* path, QmxFileCallback callback, uintptr_t userValue) {
    return new QmxFcpCurrent(file, path, callback, userValue);
}

int32_t QmxMatchAnyPath(const char*) {
    return 1;
}
