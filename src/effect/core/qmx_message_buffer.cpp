#include "effect/core/qmx_message_buffer.h"

#include <new>

#include "effect/core/qmx_heap.h"

namespace {
// The array block starts with the count; blocks follow at this offset.
constexpr uint64_t kArrayHeader = 16;
}  // namespace

QmxMessageBlock::QmxMessageBlock() {
    for (QmVariant& value : m_Values) value.SetInt(0);
}

QmxMessageBuffer::QmxMessageBuffer(int32_t capacity) {
    SetTag(QMX_TAG_MESSAGE_BUFFER);
    if (capacity == 0) capacity = 1;
    QmxHeap* heap = QmxGetMainHeap();
    uint64_t size = kArrayHeader + uint64_t{sizeof(QmxMessageBlock)} * static_cast<uint64_t>(capacity);
    void* array = nullptr;
    if (capacity > 0 && heap != nullptr && size <= UINT32_MAX) array = heap->Alloc(static_cast<uint32_t>(size));
    if (array == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    *static_cast<int32_t*>(array) = capacity;
    m_Blocks = reinterpret_cast<QmxMessageBlock*>(static_cast<char*>(array) + kArrayHeader);
    for (int32_t i = 0; i < capacity; ++i) {
        QmxMessageBlock* block = ::new (&m_Blocks[i]) QmxMessageBlock();
        block->SetSlotIndex(i);
    }
    m_Capacity = capacity;
}

QmxMessageBuffer::~QmxMessageBuffer() {
    if (m_Blocks == nullptr) return;
    for (int32_t i = 0; i < m_Capacity; ++i) m_Blocks[i].~QmxMessageBlock();
    QmxHeap* heap = QmxGetMainHeap();
    if (heap != nullptr) heap->Free(reinterpret_cast<char*>(m_Blocks) - kArrayHeader);
}

int32_t QmxMessageBuffer::Post(int32_t messageClass, int32_t code, int32_t sender, const QmVariant& v1,
                               const QmVariant& v2, const QmVariant& v3, const QmVariant& v4, const QmVariant& v5) {
    if (m_Blocks == nullptr) return 0;
    for (int32_t i = 0; i < m_Capacity; ++i) {
        QmxMessageBlock& block = m_Blocks[i];
        if (block.IsInUse() != 0) continue;
        block.SetClass(messageClass);
        block.SetCode(code);
        block.SetSender(sender);
        block.SetValue1(v1);
        block.SetValue2(v2);
        block.SetValue3(v3);
        block.SetValue4(v4);
        block.SetValue5(v5);
        block.SetInUse(1);
        return 1;
    }
    return 0;
}

QmxMessageBlock* QmxMessageBuffer::FindNext(int32_t messageClass, int32_t* position) {
    int32_t start = position != nullptr ? *position : 0;
    if (start < 0) start = 0;
    if (m_Blocks != nullptr) {
        for (int32_t i = start; i < m_Capacity; ++i) {
            if (m_Blocks[i].IsInUse() != 0 && m_Blocks[i].GetClass() == messageClass) {
                if (position != nullptr) *position = i;
                return &m_Blocks[i];
            }
        }
    }
    if (position != nullptr) *position = m_Capacity;
    return nullptr;
}

void QmxMessageBuffer::Release(QmxMessageBlock* message) {
    if (message != nullptr) message->SetInUse(0);
}

void QmxMessageBuffer::ReleaseAll() {
    for (int32_t i = 0; i < m_Capacity; ++i) m_Blocks[i].SetInUse(0);
}

QmxMessageBlock* QmxMessageBuffer::GetSlot(int32_t index) {
    if (m_Blocks == nullptr || index < 0 || index >= m_Capacity) return nullptr;
    return &m_Blocks[index];
}

QmxPontel::QmxPontel(int32_t sendCapacity, int32_t receiveCapacity) {
    if (sendCapacity > 0 && receiveCapacity > 0) {
        m_SendBuffer = new QmxMessageBuffer(sendCapacity);
        m_ReceiveBuffer = new QmxMessageBuffer(receiveCapacity);
    }
    bool ok = m_SendBuffer != nullptr && m_ReceiveBuffer != nullptr && !m_SendBuffer->IsFailed() &&
              !m_ReceiveBuffer->IsFailed();
    if (!ok) {
        if (m_SendBuffer != nullptr) m_SendBuffer->DeleteThis(1);
        if (m_ReceiveBuffer != nullptr) m_ReceiveBuffer->DeleteThis(1);
        m_SendBuffer = nullptr;
        m_ReceiveBuffer = nullptr;
        AddFlags(QMX_FLAG_FAILED);
    }
}

QmxPontel::~QmxPontel() {
    if (m_SendBuffer != nullptr) m_SendBuffer->DeleteThis(1);
    if (m_ReceiveBuffer != nullptr) m_ReceiveBuffer->DeleteThis(1);
}

int32_t QmxPontel::Send(int32_t code, const QmVariant& v1, const QmVariant& v2, const QmVariant& v3,
                        const QmVariant& v4, const QmVariant& v5) {
    if (m_SendBuffer == nullptr) return 0;
    return m_SendBuffer->Post(QMX_MSG_CLASS_TO_TOOL, code, QMX_MSG_SENDER_LINK, v1, v2, v3, v4, v5);
}
