/*
 * Keeps a fixed table of world pointers and, for each world, a doubly linked list of borrowed
 * shape entries. The slot functions create, look up, empty or delete worlds, while Add and Unlink
 * are where nodes come from and go back to the work heap. Head, tail and count change together in
 * those two, so both removal paths and the destructor go through Unlink. Entries are never freed
 * here, and a listed one must stay valid because mask removal reads its groups.
 */
#include "effect/behaviour/qmx_collision_system.h"

#include "effect/core/qmx_heap.h"

namespace {

QmxCollisionSystem* g_CollisionWorlds[QMX_COLLISION_WORLD_COUNT] = {};

}  // namespace

QmxCollisionSystem::~QmxCollisionSystem() {
    Clear();
}

int32_t QmxCollisionSystem::Add(QmxCollisionShapeEntry* entry) {
    if (entry == nullptr) return 0;
    auto* node = static_cast<Node*>(QmxWorkAlloc(sizeof(Node), 0, __FILE__, __LINE__));
    if (node == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return 0;
    }
    *node = Node{m_Tail, nullptr, entry};
    if (m_Tail != nullptr) {
        m_Tail->next = node;
    } else {
        m_Head = node;
    }
    m_Tail = node;
    ++m_Count;
    return 1;
}

// A null neighbour means the node sits at that end, so the head or tail pointer is rewritten
// instead. Unlinking the sole node leaves both null. The node must belong to this list, as the
// count drops without a check.
void QmxCollisionSystem::Unlink(Node* node) {
    (node->previous != nullptr ? node->previous->next : m_Head) = node->next;
    (node->next != nullptr ? node->next->previous : m_Tail) = node->previous;
    --m_Count;
    QmxWorkFree(node, __FILE__, __LINE__);
}

int32_t QmxCollisionSystem::Remove(QmxCollisionShapeEntry* entry, uint32_t groupMask) {
    int32_t removed = 0;
    for (Node* node = m_Head; node != nullptr;) {
        // Read before Unlink frees the node.
        Node* next = node->next;
        const bool match = entry != nullptr ? node->entry == entry : (node->entry->groups & groupMask) != 0;
        if (match) {
            Unlink(node);
            removed = 1;
            // Add does not look for duplicates, so an entry listed twice loses only the node
            // nearest the head per call.
            if (entry != nullptr) break;
        }
        node = next;
    }
    return removed;
}

void QmxCollisionSystem::Clear() {
    while (m_Head != nullptr) Unlink(m_Head);
}

QmxCollisionShapeEntry* QmxCollisionSystem::GetEntry(uint32_t position) const {
    Node* node = m_Head;
    for (uint32_t i = 0; node != nullptr && i < position; ++i) node = node->next;
    return node == nullptr ? nullptr : node->entry;
}

int32_t QmxCollisionWorldCreate(int32_t index) {
    if (index < 0 || static_cast<uint32_t>(index) >= QMX_COLLISION_WORLD_COUNT) return 0;
    // An existing world is kept together with its entries, so repeated calls are harmless.
    if (g_CollisionWorlds[index] == nullptr) g_CollisionWorlds[index] = new QmxCollisionSystem();
    return 1;
}

QmxCollisionSystem* QmxCollisionWorldGet(int32_t index) {
    if (index < 0 || static_cast<uint32_t>(index) >= QMX_COLLISION_WORLD_COUNT) return nullptr;
    return g_CollisionWorlds[index];
}

void QmxCollisionWorldDestroy(int32_t index) {
    if (index >= static_cast<int32_t>(QMX_COLLISION_WORLD_COUNT)) return;
    for (uint32_t i = 0; i < QMX_COLLISION_WORLD_COUNT; ++i) {
        // Index 3 skips all slots but 3; a negative index skips none.
        if (index >= 0 && i != static_cast<uint32_t>(index)) continue;
        if (g_CollisionWorlds[i] != nullptr) g_CollisionWorlds[i]->DeleteThis(1);
        // The emptied slot makes Get return null and lets Create build a new world there.
        g_CollisionWorlds[i] = nullptr;
    }
}

void QmxCollisionWorldClear(int32_t index) {
    if (index >= static_cast<int32_t>(QMX_COLLISION_WORLD_COUNT)) return;
    for (uint32_t i = 0; i < QMX_COLLISION_WORLD_COUNT; ++i) {
        if (index >= 0 && i != static_cast<uint32_t>(index)) continue;
        if (g_CollisionWorlds[i] != nullptr) g_CollisionWorlds[i]->Clear();
    }
}
