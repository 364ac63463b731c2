#include "scenegfx/container/ka_object_manager.h"

#include <new>

#include "framework/memory/vo_heap.h"
#include "framework/memory/vo_memory.h"
#include "scenegfx/ka_report_error.h"

namespace {
KaObjectManager* g_manager = nullptr;

// Answers of the compaction query.
constexpr uint32_t kCompactMove = 5;
constexpr uint32_t kCompactKeep = 9;
}  // namespace

KaObjectManager::KaObjectManager(VoHeap* heap) : m_Heap(heap) {
    m_Tag = KA_TAG_OBJECT_MANAGER;
}

KaObjectManager::~KaObjectManager() {
    while (m_ReleaseHead != nullptr) Sweep();
    if (m_LiveHead != nullptr || m_Count != 0) KaReportError(3, 20);
    m_Tag = VO_TAG_DEAD;
}

void KaObjectManager::Unlink(KaContainer*& head, KaContainer* c) {
    if (c->m_Prev != nullptr) c->m_Prev->m_Next = c->m_Next;
    else head = c->m_Next;
    if (c->m_Next != nullptr) c->m_Next->m_Prev = c->m_Prev;
    c->m_Prev = c->m_Next = nullptr;
}

void KaObjectManager::PushFront(KaContainer*& head, KaContainer* c) {
    c->m_Prev = nullptr;
    c->m_Next = head;
    if (head != nullptr) head->m_Prev = c;
    head = c;
}

void KaObjectManager::Register(KaContainer* c) {
    if (c->m_ListState != KA_LIST_NONE) return;
    PushFront(m_LiveHead, c);
    c->m_ListState = KA_LIST_LIVE;
    ++m_Count;
}

void KaObjectManager::MoveToReleased(KaContainer* c) {
    if (c->m_ListState != KA_LIST_LIVE) return;
    Unlink(m_LiveHead, c);
    PushFront(m_ReleaseHead, c);
    c->m_ListState = KA_LIST_RELEASED;
}

void KaObjectManager::Forget(KaContainer* c) {
    if (c->m_ListState == KA_LIST_NONE) return;
    Unlink(c->m_ListState == KA_LIST_LIVE ? m_LiveHead : m_ReleaseHead, c);
    c->m_ListState = KA_LIST_NONE;
    --m_Count;
}

void KaObjectManager::Sweep() {
    KaContainer* c = m_ReleaseHead;
    while (c != nullptr) {
        KaContainer* next = c->m_Next;
        if (--c->m_ReleaseCountdown < 0) {
            Unlink(m_ReleaseHead, c);
            c->m_ListState = KA_LIST_NONE;
            // A destructor may release further containers; they join at the head and wait for
            // the next sweep. The one after c is still on the list: a released container cannot
            // be released again.
            c->DeleteThis();
            --m_Count;
        }
        c = next;
    }
}

KaContainer* KaObjectManager::FindByBlock(const void* block) const {
    for (KaContainer* c = m_LiveHead; c != nullptr; c = c->m_Next)
        if (c->m_DataBlock == block) return c;
    for (KaContainer* c = m_ReleaseHead; c != nullptr; c = c->m_Next)
        if (c->m_DataBlock == block) return c;
    return nullptr;
}

uint32_t KaObjectManager::OnCompactQuery(void* oldData, void* newData, void* user) {
    (void)user;
    KaContainer* c = g_manager != nullptr ? g_manager->FindByBlock(oldData) : nullptr;
    if (c == nullptr) return kCompactKeep;
    c->OnRelocateQuery(oldData, newData);
    return kCompactMove;
}

void KaObjectManager::OnCompactMoved(void* oldData, void* newData, void* user) {
    (void)user;
    KaContainer* c = g_manager != nullptr ? g_manager->FindByBlock(oldData) : nullptr;
    if (c == nullptr) {
        KaReportError(4, 108);
        return;
    }
    c->OnRelocated(oldData, newData);
    c->m_DataBlock = newData;
}

void KaObjectManager::Compact() {
    if (m_Heap != nullptr) m_Heap->Compact(&OnCompactQuery, &OnCompactMoved, nullptr, 0);
}

KaObjectManager* KaGetObjectManager() {
    return g_manager;
}

int32_t KaObjectManagerCreate(VoHeap* heap) {
    if (g_manager != nullptr) {
        KaReportError(3, 18);
        return 0;
    }
    g_manager = new (std::nothrow) KaObjectManager(heap);
    if (g_manager == nullptr) {
        KaReportError(4, 16);
        return 0;
    }
    return 1;
}

int32_t KaObjectManagerDestroy() {
    if (g_manager == nullptr) {
        KaReportError(3, 19);
        return 0;
    }
    // Destruction sweeps with the manager still installed, so the containers free their blocks.
    delete g_manager;
    g_manager = nullptr;
    return 1;
}

int32_t KaObjectManagerCheckGone() {
    if (g_manager == nullptr) return 1;
    KaReportError(3, 17);
    return 0;
}

int32_t KaObjectManagerFrame() {
    if (g_manager == nullptr) return 0;
    g_manager->Sweep();
    if (g_manager->m_CompactionRequested) {
        g_manager->m_CompactionRequested = false;
        g_manager->Compact();
    }
    return 1;
}

void KaObjectManagerRequestCompaction() {
    if (g_manager != nullptr) g_manager->m_CompactionRequested = true;
}

void* KaObjAlloc(int32_t size) {
    if (g_manager == nullptr || size < 0) return nullptr;
    if (g_manager->GetHeap() != nullptr) return g_manager->GetHeap()->Alloc(static_cast<uint32_t>(size), 0);
    return VoMemAlloc(static_cast<size_t>(size), 0);
}

void KaObjFree(void* block) {
    if (block == nullptr) return;
    if (g_manager != nullptr && g_manager->GetHeap() != nullptr) g_manager->GetHeap()->Free(block, 0);
    else VoMemFree(block, 0);
}

int32_t KaObjectManagerCountLive() {
    int32_t n = 0;
    if (g_manager != nullptr)
        for (KaContainer* c = g_manager->GetLiveHead(); c != nullptr; c = c->GetNextInList()) ++n;
    return n;
}

int32_t KaObjectManagerCountReleased() {
    int32_t n = 0;
    if (g_manager != nullptr)
        for (KaContainer* c = g_manager->GetReleaseHead(); c != nullptr; c = c->GetNextInList()) ++n;
    return n;
}

int32_t KaObjectManagerHeapInfo(VoHeapStats* out) {
    if (g_manager == nullptr) return 0;
    if (out == nullptr) return 1;
    if (g_manager->GetHeap() != nullptr) g_manager->GetHeap()->GetStats(out, 0);
    else *out = VoHeapStats{};
    return 1;
}
