#include <cstdint>
#include <new>

#include "effect/core/qmx_camera.h"
#include "effect/core/qmx_heap.h"

namespace {
const char kQmxCameraStackSource[] = "qmx_camera_stack.cpp";
}

_qmxCameraStack::_qmxCameraStack(int32_t depth) {
    SetTag(QMX_TAG_CAMERA_STACK);
    uint64_t bytes = (static_cast<int64_t>(depth) + 1) * static_cast<int64_t>(sizeof(QmxCameraRecord));
    void* buffer = nullptr;
    if (depth >= 0 && bytes <= UINT32_MAX)
        buffer = QmxWorkAlloc(static_cast<uint32_t>(bytes), 0, kQmxCameraStackSource, __LINE__);
    if (buffer == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    m_Records = static_cast<QmxCameraRecord*>(buffer);
    for (int32_t i = 0; i <= depth; ++i) new (&m_Records[i]) QmxCameraRecord;
    m_Depth = depth;
    m_PushCount = 0;
    m_Current = m_Records;
    m_Current->SetDefaults();
}

_qmxCameraStack::~_qmxCameraStack() {
    if (m_Records != nullptr) QmxWorkFree(m_Records, kQmxCameraStackSource, __LINE__);
}

QmxCameraRecord* _qmxCameraStack::Push() {
    if (IsFailed() || m_PushCount >= m_Depth) return nullptr;
    QmxCameraRecord* next = m_Current + 1;
    next->CopyFrom(*m_Current);
    m_Current = next;
    ++m_PushCount;
    return m_Current;
}

QmxCameraRecord* _qmxCameraStack::Pop() {
    if (IsFailed() || m_PushCount <= 0) return nullptr;
    --m_Current;
    --m_PushCount;
    return m_Current;
}
