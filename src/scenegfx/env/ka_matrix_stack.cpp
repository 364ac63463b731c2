/*
 * Keeps a fixed number of matrices in one block, whose top can be read or overwritten in place.
 * Push duplicates the top, so changes build on the parent's matrix, and Pop uncovers the parent
 * unchanged. If the constructor gets no block, the top stays null and each operation returns null.
 */
#include "scenegfx/env/ka_matrix_stack.h"

#include <cstring>

#include "framework/memory/vo_heap.h"
#include "framework/memory/vo_memory.h"
#include "scenegfx/math/ka_matrix.h"

KaMatrixStack::KaMatrixStack(int32_t depth, VoHeap* heap) {
    SetTag(VO_TAG_BASE);
    if (depth <= 0) return;
    const uint64_t bytes = static_cast<uint64_t>(depth) * sizeof(KaMatrix);
    if (bytes > UINT32_MAX) return;
    void* block = heap != nullptr ? heap->Alloc(static_cast<uint32_t>(bytes), 0) : VoMemAlloc(bytes);
    if (block == nullptr) return;
    m_Heap = heap;
    m_Block = static_cast<KaMatrix*>(block);
    m_Top = m_Block;
    m_Capacity = depth;
    KaMatrixIdentity(m_Top);
}

KaMatrixStack::~KaMatrixStack() {
    if (m_Block != nullptr) {
        if (m_Heap != nullptr) m_Heap->Free(m_Block, 0);
        else VoMemFree(m_Block);
    }
    SetTag(VO_TAG_DEAD);
}

KaMatrix* KaMatrixStack::Push() {
    // The bottom matrix uses a slot but is not counted, so a depth of 64 allows 63 pushes.
    if (m_Top == nullptr || m_Count + 1 >= m_Capacity) return nullptr;
    std::memcpy(m_Top + 1, m_Top, sizeof(KaMatrix));
    ++m_Top;
    ++m_Count;
    return m_Top;
}

KaMatrix* KaMatrixStack::Pop() {
    if (m_Top == nullptr || m_Count == 0) return nullptr;
    --m_Top;
    --m_Count;
    return m_Top;
}

KaMatrix* KaMatrixStack::Load(const KaMatrix* matrix) {
    if (m_Top == nullptr || matrix == nullptr) return nullptr;
    std::memcpy(m_Top, matrix, sizeof(KaMatrix));
    return m_Top;
}
