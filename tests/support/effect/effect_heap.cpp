#include "support/effect/effect_heap.h"

#include "framework/memory/arena.h"

namespace testsupport {

EffectHeap::EffectHeap(uint32_t size, uint32_t alignment, bool install)
    : m_Size(size),
      m_Area(arena::AllocatePages(size)),
      m_SavedMain(QmxGetMainHeap()),
      m_SavedWork(QmxGetWorkHeap()),
      m_SavedString(QmxGetStringHeap()) {
    m_Heap = new QmxHeapTrace(m_Area, size, alignment);
    if (install) {
        QmxSetMainHeap(m_Heap);
        QmxSetWorkHeap(nullptr);
        QmxSetStringHeap(nullptr);
        QmxSettleHeaps();
    }
}

EffectHeap::~EffectHeap() {
    if (QmxGetMainHeap() == m_Heap) QmxSetMainHeap(m_SavedMain);
    if (QmxGetWorkHeap() == m_Heap) QmxSetWorkHeap(m_SavedWork);
    if (QmxGetStringHeap() == m_Heap) QmxSetStringHeap(m_SavedString);
    delete m_Heap;
    arena::FreePages(m_Area);
}

QmxHeapInfo EffectHeap::Info() {
    QmxHeapInfo info{};
    m_Heap->GetInfo(&info);
    return info;
}

}  // namespace testsupport
