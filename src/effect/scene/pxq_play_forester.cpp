#include "effect/scene/pxq_play_forester.h"

#include <new>

#include "effect/scene/qdt_root.h"

PxqPlayForester::PxqPlayForester(QmxResourceServer* resources) : m_Resources(resources) {
    // The runtime allocator answers null when its heap is full.
    m_Root = new QdtRoot();
}

PxqPlayForester::~PxqPlayForester() { delete m_Root; }

void PxqPlayForester::Draw(QmxQuimbelSortManager* sorter) {
    if (m_Root != nullptr) m_Root->DrawTree(nullptr, sorter, 0);
}
