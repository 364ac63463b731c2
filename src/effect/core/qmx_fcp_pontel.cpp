#include <cstring>

#include "effect/core/qmx_buffer_heap.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_file_access.h"
#include "effect/core/qmx_log.h"
#include "effect/core/qmx_message_buffer.h"

namespace {

constexpr int32_t kIdle = 0;
constexpr int32_t kWaitingForSize = 1;
constexpr int32_t kWaitingForData = 2;

bool SamePath(const QmVariant& value, const char* path) {
    return value.GetType() == QM_VARIANT_STRING && std::strcmp(const_cast<QmVariant&>(value).GetString(), path) == 0;
}

}  // namespace

QmxFcpPontel::QmxFcpPontel(QmxFile* owner, const char* path, QmxFileCallback callback, uintptr_t userValue)
    : QmxFcpBase(owner, path, callback, userValue), m_Link(g_QmxEnv != nullptr ? g_QmxEnv->GetLink() : nullptr) {}

int32_t QmxFcpPontel::SendRequest(int32_t code, int32_t state) {
    if (m_Link == nullptr) {
        QmxLogPrintf("[QMX]No tool link for %s.\n", m_Path);
        m_Owner->EndOperation(false);
        return 0;
    }
    QmVariant zero(0);
    if (m_Link->Send(code, QmVariant(m_Path), zero, zero, zero, zero) == 0) {
        m_Owner->EndOperation(false);
        return 0;
    }
    m_State = state;
    return 1;
}

int32_t QmxFcpPontel::ReadAsync(void* buffer, uint32_t, uint32_t size) {
    if (m_Owner->IsBusy()) return 0;
    m_Owner->BeginOperation();
    m_Destination = buffer;
    m_RequestedSize = size;
    return SendRequest(QMX_MSG_FILE_DATA_REQUEST, kWaitingForData);
}

int32_t QmxFcpPontel::WriteAsync(const void*, uint32_t) {
    m_Owner->BeginOperation();
    return 0;
}

int32_t QmxFcpPontel::GetSizeAsync() {
    if (m_Owner->IsBusy()) return 0;
    m_Owner->BeginOperation();
    return SendRequest(QMX_MSG_FILE_SIZE_REQUEST, kWaitingForSize);
}

// Decodes the reply's text (two characters per byte, each code minus 1 a half byte) into the
// destination or a new own buffer. The count is bounded by the text actually received, so a
// reply that claims more than it carries cannot make the decoder read past it.
bool QmxFcpPontel::TakeDataReply(const QmxMessageBlock& message) {
    const QmVariant& text = message.GetValue(2);
    uint64_t claimed = message.GetValue(3).GetUnsigned() / 2u;
    uint64_t carried = text.GetType() == QM_VARIANT_STRING ? static_cast<uint64_t>(text.GetStringLength()) / 2u : 0;
    uint64_t n = claimed < carried ? claimed : carried;
    if (claimed > carried)
        QmxLogPrintf("[QMX]Tool reply for %s is shorter than it claims (%llu of %llu bytes).\n", m_Path,
                     static_cast<unsigned long long>(carried), static_cast<unsigned long long>(claimed));
    if (n == 0) return true;
    uint8_t* decoded = static_cast<uint8_t*>(qmx::BufferAlloc(n));
    if (decoded == nullptr) return false;
    const unsigned char* characters = reinterpret_cast<const unsigned char*>(const_cast<QmVariant&>(text).GetString());
    for (uint64_t i = 0; i < n; ++i) {
        unsigned high = static_cast<unsigned>(characters[2 * i] - 1u) & 0x0Fu;
        unsigned low = static_cast<unsigned>(characters[2 * i + 1] - 1u) & 0x0Fu;
        decoded[i] = static_cast<uint8_t>((high << 4) | low);
    }
    if (m_Destination != nullptr) {
        uint64_t count = n < m_RequestedSize ? n : m_RequestedSize;
        std::memcpy(m_Destination, decoded, static_cast<size_t>(count));
    } else if (m_DataSize > 0) {
        FreeOwnData();
        m_OwnData = qmx::BufferAlloc(m_DataSize);
        if (m_OwnData != nullptr) std::memcpy(m_OwnData, decoded, static_cast<size_t>(n < m_DataSize ? n : m_DataSize));
    }
    qmx::BufferFree(decoded);
    return true;
}

void QmxFcpPontel::Poll() {
    if (m_State == kIdle || m_Link == nullptr || m_Link->GetReceiveBuffer() == nullptr) return;
    QmxMessageBuffer* buffer = m_Link->GetReceiveBuffer();
    int32_t position = 0;
    for (QmxMessageBlock* message = buffer->FindNext(QMX_MSG_CLASS_FILE_REPLY, &position); message != nullptr;
         ++position, message = buffer->FindNext(QMX_MSG_CLASS_FILE_REPLY, &position)) {
        if (!SamePath(message->GetValue(1), m_Path)) continue;
        if (message->GetCode() == QMX_MSG_FILE_SIZE_REPLY && m_State == kWaitingForSize) {
            m_DataSize = message->GetValue(2).GetUnsigned();
        } else if (message->GetCode() == QMX_MSG_FILE_DATA_REPLY && m_State == kWaitingForData) {
            if (!TakeDataReply(*message)) continue;
        } else {
            continue;
        }
        m_State = kIdle;
        buffer->Release(message);
        m_Owner->EndOperation(true);
        return;
    }
}

QmxFcpBase* QmxOpenPontelAccessor(QmxFile* file, const char* path, QmxFileCallback callback, uintptr_t userValue) {
    return new QmxFcpPontel(file, path, callback, userValue);
}

int32_t QmxMatchPontelPath(const char* path) {
    return path != nullptr && std::strncmp(path, "pontel://", 9) == 0 ? 1 : 0;
}
