// Collision worlds of the effect runtime: sixteen slots, each world a doubly linked list of the
// shape entries that collision essences register. Only registration is built here; the world
// queries come with the collision behaviours.
#pragma once

#include <cstdint>

#include "effect/core/qmx_base.h"

// The record a world points at; owned by its essence, which must unregister it before the world
// goes.
struct QmxCollisionShapeEntry {
    int32_t type;
    void* shape;
    uint32_t groups;
    int32_t hit;
    uint32_t hitGroups;
};

inline constexpr uint32_t QMX_COLLISION_WORLD_COUNT = 16;

class QmxCollisionSystem : public QmxBase {
public:
    QmxCollisionSystem() = default;
    ~QmxCollisionSystem() override;
    QmxCollisionSystem(const QmxCollisionSystem&) = delete;
    QmxCollisionSystem& operator=(const QmxCollisionSystem&) = delete;

    // Appends the entry at the tail; 0 for a null entry or without memory (the world is then
    // failed), else 1.
    int32_t AddShape(QmxCollisionShapeEntry* entry);
    // With an entry: unlinks it (0 when it is not listed). With null: unlinks every entry whose
    // groups AND the mask are non-zero. Returns 1 when something was unlinked.
    int32_t RemoveShape(QmxCollisionShapeEntry* entry, uint32_t groupMask);
    uint32_t GetCount() const { return m_Count; }
    // The entry at a position of the list (head first); null past the end.
    QmxCollisionShapeEntry* GetEntry(uint32_t position) const;

private:
    struct Node {
        Node* previous;
        Node* next;
        QmxCollisionShapeEntry* entry;
    };
    void Unlink(Node* node);

    Node* m_Head = nullptr;
    Node* m_Tail = nullptr;
    uint32_t m_Count = 0;
};

// Makes the world of index 0-15 when it does not exist (a failed construction leaves the slot
// empty) and returns 1; 0 for a larger index.
int32_t QmxCreateCollisionWorld(int32_t index);
// The world of the index; null above 15 or when it was not created.
QmxCollisionSystem* QmxGetCollisionWorld(int32_t index);
// Deletes the world of the index, or every world for a negative index; nothing above 15.
void QmxCollisionWorldDestroy(int32_t index);

inline int32_t QmxCollisionWorldCreate(int32_t index) { return QmxCreateCollisionWorld(index); }
inline QmxCollisionSystem* QmxCollisionWorldGet(int32_t index) { return QmxGetCollisionWorld(index); }
