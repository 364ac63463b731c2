// The two protocol accessors: the disk (paths with or without "file://") and the tool link
// ("pontel://"), whose bytes arrive as reply messages.
#pragma once

#include <cstdint>

#include "effect/core/qmx_file.h"
#include "platform/win32/win32_types.h"

class QmxPontel;

class QmxFcpCurrent : public QmxFcpBase {
public:
    QmxFcpCurrent(QmxFile* owner, const char* path, QmxFileCallback callback, uintptr_t userValue);
    // Waits for a running thread.
    ~QmxFcpCurrent() override;

    void Poll() override {}
    int32_t ReadSync(void* buffer, uint32_t offset, uint32_t size) override;
    int32_t WriteSync(const void* buffer, uint32_t size) override;
    uint32_t GetSize() override;
    int32_t ReadAsync(void* buffer, uint32_t offset, uint32_t size) override;
    int32_t WriteAsync(const void* buffer, uint32_t size) override;
    int32_t GetSizeAsync() override;
    int32_t CreateDirectory(const char* path) override;
    int32_t RemoveDirectory(const char* path) override;
    int32_t DeleteTree(const char* path) override;

    struct ThreadArguments {
        QmxFcpCurrent* accessor;
        void* buffer;
        uint32_t offset;
        uint32_t size;
    };

private:
    int32_t StartThread(DWORD (*routine)(void*), void* buffer, uint32_t offset, uint32_t size);
    void JoinThread();

    HANDLE m_Thread = nullptr;
    ThreadArguments m_Arguments = {};
};

class QmxFcpPontel : public QmxFcpBase {
public:
    QmxFcpPontel(QmxFile* owner, const char* path, QmxFileCallback callback, uintptr_t userValue);

    // Handles the size and data replies for this path.
    void Poll() override;
    int32_t ReadSync(void*, uint32_t, uint32_t) override { return 0; }
    int32_t WriteSync(const void*, uint32_t) override { return 0; }
    uint32_t GetSize() override { return 0; }
    // Without a link the request is refused at once and the owner fails.
    int32_t ReadAsync(void* buffer, uint32_t offset, uint32_t size) override;
    int32_t WriteAsync(const void* buffer, uint32_t size) override;
    int32_t GetSizeAsync() override;

    int32_t GetState() const { return m_State; }

private:
    int32_t SendRequest(int32_t code, int32_t state);
    bool TakeDataReply(const class QmxMessageBlock& message);

    int32_t m_State = 0;
    QmxPontel* m_Link;
    void* m_Destination = nullptr;
    uint32_t m_RequestedSize = 0;
};
