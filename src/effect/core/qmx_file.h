// Files of the runtime. A QmxFile asks the environment's file server for the handler that claims
// its path; the handler makes the protocol accessor that does the work (the disk, or the tool
// link). Progress shows in the file's state flags: busy while an operation runs, then ready or
// failed. Asynchronous disk operations publish the flags with release stores, and the file's flag
// readers load them with acquire, so data and size are visible once busy has cleared.
#pragma once

#include <cstdint>

#include "effect/core/qm_string.h"
#include "effect/core/qmx_id_list.h"

class QmxFile;
class QmxFcpBase;

inline constexpr uint32_t QMX_TAG_FILE = VoMakeTag("QMFL");
inline constexpr uint32_t QMX_TAG_FILE_SERVER = VoMakeTag("QXFS");
inline constexpr uint32_t QMX_TAG_FILE_ACCESSOR = VoMakeTag("QXFB");

using QmxFileCallback = void (*)(uintptr_t userValue);
using QmxFileOpenFunction = QmxFcpBase* (*)(QmxFile* file, const char* path, QmxFileCallback callback,
                                            uintptr_t userValue);
using QmxFileMatchFunction = int32_t (*)(const char* path);

class QmxFileServer : public QmxBase {
public:
    QmxFileServer();
    ~QmxFileServer() override;
    QmxFileServer(const QmxFileServer&) = delete;
    QmxFileServer& operator=(const QmxFileServer&) = delete;

    int32_t SetDefaultProtocol(QmxFileOpenFunction open, QmxFileMatchFunction match);
    int32_t AddProtocol(QmxFileOpenFunction open, QmxFileMatchFunction match);
    // The first listed handler that claims the path, else the default; null without either.
    QmxFileOpenFunction FindProtocol(const char* path) const;
    int32_t RegisterAccessor(QmxFcpBase* accessor);
    void UnregisterAccessor(int32_t id);
    void Poll();

private:
    struct Handler {
        QmxFileOpenFunction open;
        QmxFileMatchFunction match;
        Handler* next;
    };
    Handler* m_Handlers = nullptr;
    Handler* m_Default = nullptr;
    QmxIdList<QmxFcpBase> m_Accessors;
    int32_t m_PollWord = 0;
};

class QmxFile : public QmxBase {
public:
    explicit QmxFile(const char* path);
    // The path is the folder followed by the name.
    QmxFile(const char* folder, const char* name);
    ~QmxFile() override;
    QmxFile(const QmxFile&) = delete;
    QmxFile& operator=(const QmxFile&) = delete;

    void Open();
    void SetCompletion(QmxFileCallback callback, uintptr_t userValue);

    int32_t Read(void* buffer, uint32_t offset, uint32_t size);
    int32_t Write(const void* buffer, uint32_t size);
    int32_t ReadAsync(void* buffer, uint32_t offset, uint32_t size);
    int32_t WriteAsync(const void* buffer, uint32_t size);
    int32_t GetSizeAsync();
    uint32_t GetLoadedSize();
    int32_t Reserved5();
    int32_t CreateDirectory(const char* path);
    int32_t Reserved11(const char* path);
    int32_t RemoveDirectory(const char* path);
    int32_t DeleteTree(const char* path);
    // Asks the accessor once and keeps the answer.
    uint32_t GetSize();
    // The accessor's own buffer; null for a failed file.
    void* GetData() const;
    const char* GetPath() const { return m_Path.CStr(); }
    // After the last "." (from the last character down to the second); null when none or failed.
    const char* GetExtension() const;

    // The state flags, read with acquire (they are written by accessor threads).
    uint16_t GetFlags() const;
    bool IsFailed() const { return (GetFlags() & QMX_FLAG_FAILED) != 0; }
    bool IsBusy() const { return (GetFlags() & QMX_FLAG_BUSY) != 0; }
    bool IsReady() const { return (GetFlags() & QMX_FLAG_READY) != 0; }
    // Used by the accessors: busy and not ready at the start, then ready or failed.
    void BeginOperation();
    void EndOperation(bool succeeded);

    QmxFcpBase* GetAccessor() const { return m_Accessor; }

private:
    void Reset();
    void UpdateFlags(uint16_t set, uint16_t clear);

    QmxFileServer* m_Server = nullptr;
    QmxFcpBase* m_Accessor = nullptr;
    QmString m_Path;
    uintptr_t m_UserValue = 0;
    QmxFileCallback m_Callback = nullptr;
    uint32_t m_CachedSize = 0;
    int32_t m_AccessorId = 0;
};

// The protocol accessor: owned by its file, working on the file's path.
class QmxFcpBase : public QmxBase {
public:
    QmxFcpBase(QmxFile* owner, const char* path, QmxFileCallback callback, uintptr_t userValue);
    ~QmxFcpBase() override;
    QmxFcpBase(const QmxFcpBase&) = delete;
    QmxFcpBase& operator=(const QmxFcpBase&) = delete;

    virtual void Poll() = 0;
    virtual int32_t ReadSync(void* buffer, uint32_t offset, uint32_t size) = 0;
    virtual int32_t WriteSync(const void* buffer, uint32_t size) = 0;
    virtual uint32_t GetSize() = 0;
    virtual int32_t Reserved5() { return 0; }
    virtual int32_t ReadAsync(void* buffer, uint32_t offset, uint32_t size) = 0;
    virtual int32_t WriteAsync(const void* buffer, uint32_t size) = 0;
    virtual int32_t GetSizeAsync() = 0;
    virtual uint32_t GetLoadedSize() { return m_DataSize; }
    virtual int32_t CreateDirectory(const char*) { return 0; }
    virtual int32_t Reserved11(const char*) { return 0; }
    virtual int32_t RemoveDirectory(const char*) { return 0; }
    virtual int32_t DeleteTree(const char*) { return 0; }

    void* GetOwnData() const { return m_OwnData; }

protected:
    void FreeOwnData();

    QmxFile* m_Owner;
    const char* m_Path;
    QmxFileCallback m_Callback;
    uintptr_t m_UserValue;
    void* m_OwnData = nullptr;
    uint32_t m_DataSize = 0;
};

// The text after the scheme's first `length` characters and every following separator; the text
// itself when it does not begin with them (or for null arguments or length 0).
const char* QmxStripScheme(const char* text, const char* scheme, int32_t length);

// The handlers the game installs: the disk as the default, the tool link for "pontel://".
QmxFcpBase* QmxOpenFileAccessor(QmxFile* file, const char* path, QmxFileCallback callback, uintptr_t userValue);
int32_t QmxMatchAnyPath(const char* path);
QmxFcpBase* QmxOpenPontelAccessor(QmxFile* file, const char* path, QmxFileCallback callback, uintptr_t userValue);
int32_t QmxMatchPontelPath(const char* path);
