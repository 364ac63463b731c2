// Collision worlds of the effect runtime: sixteen slots, each world a doubly linked list of the
// shape entries that collision essences and cursor behaviours register, and the three queries
// the collision behaviours ask of a world (hit, distance, side of a plane). The runtime never
// creates a world itself; a host does.
#pragma once

#include <cstdint>

#include "effect/core/qmx_base.h"

struct QmxVector;

// The record a world points at; owned by its essence or behaviour, which must unregister it
// before the world goes. Geometry by type (world space, floats): 1 plane (point, pad, normal),
// 2 segment (start, pad, end), 3 sphere (centre, pad, radius), 8 rectangle (x, y, width,
// height), 9 quadrilateral (four corners of x, y, z, pad).
struct QmxCollisionShapeEntry {
    int32_t type;
    void* shape;
    uint32_t groups;
    int32_t hit;
    // The groups of the shapes whose tests hit this one; they only accumulate until the owner
    // clears them.
    uint32_t hitGroups;
};

inline constexpr uint32_t QMX_COLLISION_WORLD_COUNT = 16;
inline constexpr int32_t QMX_SHAPE_PLANE = 1;
inline constexpr int32_t QMX_SHAPE_SEGMENT = 2;
inline constexpr int32_t QMX_SHAPE_SPHERE = 3;
inline constexpr int32_t QMX_SHAPE_RECT = 8;
inline constexpr int32_t QMX_SHAPE_QUAD = 9;
inline constexpr int32_t QMX_SHAPE_CAMERA_SEGMENT = 11;

class QmxCollisionSystem : public QmxBase {
public:
    QmxCollisionSystem() = default;
    ~QmxCollisionSystem() override;
    QmxCollisionSystem(const QmxCollisionSystem&) = delete;
    QmxCollisionSystem& operator=(const QmxCollisionSystem&) = delete;

    // The groups of the first listed shape of the mask that `entry` hits (0 for none). The hit
    // marks `entry` as hit and ORs its groups into the other shape's hit-by bits. A shape whose
    // hit-by bits already share the mask answers them at once, without a test.
    virtual uint32_t HitTest(QmxCollisionShapeEntry* entry, uint32_t groupMask);
    // The smallest distance to the shapes of the mask (negative counts as 0); -1 when no pair
    // could be measured.
    virtual float Distance(const QmxCollisionShapeEntry* entry, uint32_t groupMask);
    // Against the first plane of the mask other than `entry`: 1 when the first point of a plane
    // or sphere lies in front of it, -1 when on or behind; 0 for other shapes or without a plane.
    virtual int32_t Side(const QmxCollisionShapeEntry* entry, uint32_t groupMask);

    // Appends the entry at the tail; 0 for a null entry or without memory (the world is then
    // failed), else 1.
    int32_t Add(QmxCollisionShapeEntry* entry);
    // With an entry: unlinks it (0 when it is not listed). With null: unlinks every entry whose
    // groups AND the mask are non-zero. Returns 1 when something was unlinked.
    int32_t Remove(QmxCollisionShapeEntry* entry, uint32_t groupMask);
    // Unlinks every entry; the shapes stay with their owners.
    void Clear();
    uint32_t GetCount() const { return m_Count; }
    // The entry at a position of the list (head first); null past the end.
    QmxCollisionShapeEntry* GetEntry(uint32_t position) const;

    // The names the collision essence registers by.
    int32_t AddShape(QmxCollisionShapeEntry* entry) { return Add(entry); }
    int32_t RemoveShape(QmxCollisionShapeEntry* entry, uint32_t groupMask) { return Remove(entry, groupMask); }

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

// Makes the world of index 0-15 when it does not exist (a failed allocation leaves the slot
// empty) and returns 1; 0 for another index.
int32_t QmxCollisionWorldCreate(int32_t index);
// The world of the index; null outside 0-15 or when it was not created.
QmxCollisionSystem* QmxCollisionWorldGet(int32_t index);
// Deletes the world of the index, or every world for a negative index; nothing above 15.
void QmxCollisionWorldDestroy(int32_t index);
// Empties the world of the index, or every world for a negative index; nothing above 15.
void QmxCollisionWorldClear(int32_t index);
// The shape's centre: the first point of a plane or sphere (and of type 0), the middle of a
// segment, of a rectangle and of a quadrilateral's corners 0 and 2 (z 0). Other types leave
// `out` as it is.
void QmxCollisionShapeCentre(QmxVector* out, const QmxCollisionShapeEntry* entry);

inline int32_t QmxCreateCollisionWorld(int32_t index) { return QmxCollisionWorldCreate(index); }
inline QmxCollisionSystem* QmxGetCollisionWorld(int32_t index) { return QmxCollisionWorldGet(index); }
