#include "effect/core/qmx_file.h"

#include <atomic>
#include <cstring>

#include "effect/core/qmx_env.h"

QmxFileServer::QmxFileServer() {
    SetTag(QMX_TAG_FILE_SERVER);
    m_Default = qmx::BufferNewRecord<Handler>();
    if (m_Default == nullptr) AddFlags(QMX_FLAG_FAILED);
}

QmxFileServer::~QmxFileServer() {
    qmx::BufferFree(m_Default);
    while (m_Handlers != nullptr) {
        Handler* next = m_Handlers->next;
        qmx::BufferFree(m_Handlers);
        m_Handlers = next;
    }
}

int32_t QmxFileServer::SetDefaultProtocol(QmxFileOpenFunction open, QmxFileMatchFunction match) {
    if (m_Default == nullptr) return 0;
    m_Default->open = open;
    m_Default->match = match;
    return 1;
}

int32_t QmxFileServer::AddProtocol(QmxFileOpenFunction open, QmxFileMatchFunction match) {
    Handler* handler = qmx::BufferNewRecord<Handler>();
    if (handler == nullptr) return 0;
    handler->open = open;
    handler->match = match;
    Handler** link = &m_Handlers;
    while (*link != nullptr) link = &(*link)->next;
    *link = handler;
    return 1;
}

QmxFileOpenFunction QmxFileServer::FindProtocol(const char* path) const {
    for (const Handler* handler = m_Handlers; handler != nullptr; handler = handler->next) {
        if (handler->match != nullptr && handler->match(path) != 0) return handler->open;
    }
    return m_Default != nullptr ? m_Default->open : nullptr;
}

int32_t QmxFileServer::RegisterAccessor(QmxFcpBase* accessor) {
    return m_Accessors.Register(accessor);
}

void QmxFileServer::UnregisterAccessor(int32_t id) {
    m_Accessors.Unregister(id);
}

void QmxFileServer::Poll() {
    m_PollWord = 0;
    m_Accessors.ForEach([](QmxFcpBase* accessor) { accessor->Poll(); });
}

QmxFile::QmxFile(const char* path) {
    Reset();
    m_Path.Assign(path != nullptr ? path : "");
    if (m_Path.Length() > 0)
        Open();
    else
        UpdateFlags(QMX_FLAG_FAILED, 0);
}

QmxFile::QmxFile(const char* folder, const char* name) {
    Reset();
    if (folder == nullptr || name == nullptr) {
        UpdateFlags(QMX_FLAG_FAILED, 0);
        return;
    }
    m_Path.Assign(folder);
    m_Path.Append(name);
    if (m_Path.Length() > 0)
        Open();
    else
        UpdateFlags(QMX_FLAG_FAILED, 0);
}

QmxFile::~QmxFile() {
    if (m_Accessor != nullptr) m_Accessor->DeleteThis(1);
    m_Accessor = nullptr;
    if (g_QmxEnv != nullptr && m_Server != nullptr && m_Server == g_QmxEnv->GetFileServer())
        m_Server->UnregisterAccessor(m_AccessorId);
}

void QmxFile::Reset() {
    SetTag(QMX_TAG_FILE);
    ClearFlags(QMX_FLAG_BUSY | QMX_FLAG_READY);
}

void QmxFile::Open() {
    QmxFileServer* server = g_QmxEnv != nullptr ? g_QmxEnv->GetFileServer() : nullptr;
    QmxFileOpenFunction open = server != nullptr ? server->FindProtocol(m_Path.CStr()) : nullptr;
    if (open == nullptr) {
        UpdateFlags(QMX_FLAG_FAILED, 0);
        return;
    }
    m_Server = server;
    m_Accessor = open(this, m_Path.CStr(), m_Callback, m_UserValue);
    if (m_Accessor == nullptr) {
        UpdateFlags(QMX_FLAG_FAILED, 0);
        return;
    }
    m_AccessorId = server->RegisterAccessor(m_Accessor);
}

void QmxFile::SetCompletion(QmxFileCallback callback, uintptr_t userValue) {
    m_Callback = callback;
    m_UserValue = userValue;
}

uint16_t QmxFile::GetFlags() const {
    return std::atomic_ref<uint16_t>(const_cast<uint16_t&>(m_Flags)).load(std::memory_order_acquire);
}

void QmxFile::UpdateFlags(uint16_t set, uint16_t clear) {
    std::atomic_ref<uint16_t> flags(m_Flags);
    uint16_t old = flags.load(std::memory_order_relaxed);
    while (!flags.compare_exchange_weak(old, static_cast<uint16_t>((old & ~clear) | set), std::memory_order_acq_rel)) {
    }
}

void QmxFile::BeginOperation() {
    UpdateFlags(QMX_FLAG_BUSY, QMX_FLAG_READY);
}

void QmxFile::EndOperation(bool succeeded) {
    UpdateFlags(succeeded ? QMX_FLAG_READY : QMX_FLAG_FAILED, QMX_FLAG_BUSY);
}

// Forwarders: a failed file (or one without an accessor) answers 0 at once.
#define QMX_FILE_FORWARD(call) return (IsFailed() || m_Accessor == nullptr) ? 0 : m_Accessor->call

int32_t QmxFile::Read(void* buffer, uint32_t offset, uint32_t size) {
    QMX_FILE_FORWARD(ReadSync(buffer, offset, size));
}
int32_t QmxFile::Write(const void* buffer, uint32_t size) {
    QMX_FILE_FORWARD(WriteSync(buffer, size));
}
int32_t QmxFile::ReadAsync(void* buffer, uint32_t offset, uint32_t size) {
    QMX_FILE_FORWARD(ReadAsync(buffer, offset, size));
}
int32_t QmxFile::WriteAsync(const void* buffer, uint32_t size) {
    QMX_FILE_FORWARD(WriteAsync(buffer, size));
}
int32_t QmxFile::GetSizeAsync() {
    QMX_FILE_FORWARD(GetSizeAsync());
}
uint32_t QmxFile::GetLoadedSize() {
    QMX_FILE_FORWARD(GetLoadedSize());
}
int32_t QmxFile::Reserved5() {
    QMX_FILE_FORWARD(Reserved5());
}
int32_t QmxFile::CreateDirectory(const char* path) {
    QMX_FILE_FORWARD(CreateDirectory(path));
}
int32_t QmxFile::Reserved11(const char* path) {
    QMX_FILE_FORWARD(Reserved11(path));
}
int32_t QmxFile::RemoveDirectory(const char* path) {
    QMX_FILE_FORWARD(RemoveDirectory(path));
}
int32_t QmxFile::DeleteTree(const char* path) {
    QMX_FILE_FORWARD(DeleteTree(path));
}
#undef QMX_FILE_FORWARD

uint32_t QmxFile::GetSize() {
    if (m_CachedSize == 0 && !IsFailed() && m_Accessor != nullptr) m_CachedSize = m_Accessor->GetSize();
    return m_CachedSize;
}

void* QmxFile::GetData() const {
    if (IsFailed() || m_Accessor == nullptr) return nullptr;
    return m_Accessor->GetOwnData();
}

const char* QmxFile::GetExtension() const {
    if (IsFailed()) return nullptr;
    const char* path = m_Path.CStr();
    for (int32_t i = m_Path.Length() - 1; i >= 1; --i) {
        if (path[i] == '.') return path + i + 1;
    }
    return nullptr;
}

QmxFcpBase::QmxFcpBase(QmxFile* owner, const char* path, QmxFileCallback callback, uintptr_t userValue)
    : m_Owner(owner), m_Path(path), m_Callback(callback), m_UserValue(userValue) {
    SetTag(QMX_TAG_FILE_ACCESSOR);
}

QmxFcpBase::~QmxFcpBase() {
    FreeOwnData();
}

void QmxFcpBase::FreeOwnData() {
    qmx::BufferFree(m_OwnData);
    m_OwnData = nullptr;
}

const char* QmxStripScheme(const char* text, const char* scheme, int32_t length) {
    if (text == nullptr || scheme == nullptr || length <= 0) return text;
    if (std::strncmp(text, scheme, static_cast<size_t>(length)) != 0) return text;
    const char* rest = text + length;
    while (*rest == '/' || *rest == '\\') ++rest;
    return rest;
}
