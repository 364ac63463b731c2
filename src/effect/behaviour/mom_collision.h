// Collision behaviours: MomCollision (1000) keeps the node's collision essence shape in world
// space and tests it against collision world 0 after every node has moved; MomCursorCollision
// (1002) does the same with a rectangle of its own; MomMouseCollision (1001) keeps a mouse
// rectangle over the node. All send node commands when their conditions hold. Tests run from
// the deferred callback list 1 and debug drawing from list 3.
#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/behaviour/qmx_collision_system.h"
#include "effect/behaviour/qmx_momentum.h"
#include "effect/scene/qmx_node_command.h"
#include "framework/memory/ptr32.h"

class EscCollision;
class EscVertex;

namespace qmx::mom {
// Queues fn(data, node) on deferred callback list `list` unless *handle is still pending;
// *handle is the ticket, or -1 when nothing was queued (no registry).
void QueueCallback(int32_t* handle, int32_t (*fn)(void*, QmxQuimbel*, int32_t, int32_t, void*), int32_t list,
                   void* data, QmxQuimbel* node);
// Removes a pending callback and sets *handle to -1.
void CancelCallback(int32_t* handle, int32_t list);
}  // namespace qmx::mom

inline constexpr int32_t MOM_PHASE_TEST = 1;
inline constexpr int32_t MOM_PHASE_DEBUG_DRAW = 3;

inline constexpr uint32_t MOM_COLLISION_DEBUG_COLOUR = 0x80FF0000u;
inline constexpr int32_t MOM_NO_CALLBACK = -1;

// Conditions of MomCollision; -1 tests nothing.
enum MomCollisionCondition : int32_t {
    MOM_COLLIDE_HIT = 0,
    MOM_COLLIDE_NO_HIT = 1,
    MOM_COLLIDE_NEARER = 2,
    MOM_COLLIDE_NOT_NEARER = 3,
    MOM_COLLIDE_IN_FRONT = 4,
    MOM_COLLIDE_BEHIND = 5,
    MOM_COLLIDE_NOTHING = -1,
};

struct MomCollisionParams {
    Ptr32<QmxNodeCommand> commands;  // 0
    int32_t commandCount;            // 4
    int32_t condition;               // 8
    float threshold;                 // 12: distance of conditions 2 and 3
    uint32_t repeatMode;             // 16: 0 each time it becomes true, 1 once, 2 once and leave world 0
    uint32_t groupMask;              // 20
};
static_assert(sizeof(MomCollisionParams) == 24);

// Mouse rows: button and mode (0 pressed or repeating, 1 released, 2 pressed then released over
// the rectangle). Cursor rows: device (0 pad 0, 1 mouse 0, 2 keyboard 0) and code.
struct MomButtonRow {
    uint32_t first;          // 0
    uint32_t second;         // 4
    QmxNodeCommand command;  // 8
};
static_assert(sizeof(MomButtonRow) == 36);

struct MomMouseCollisionParams {
    Ptr32<QmxNodeCommand> enter;  // 0
    Ptr32<QmxNodeCommand> leave;  // 4
    Ptr32<MomButtonRow> buttons;  // 8
    int32_t enterCount;           // 12
    int32_t leaveCount;           // 16
    int32_t buttonCount;          // 20
    int32_t rectangleId;          // 24: 0 or more itself, -2 id base + sibling number, -1 first free from the base
    int32_t idBase;               // 28
    uint32_t sizeSource;          // 32: 1 the vertex essence's bounds
    float offsetX;                // 36
    float offsetY;                // 40
    float width;                  // 44
    float height;                 // 48
    uint32_t sendEnter;           // 52
    uint32_t sendLeave;           // 56
    uint32_t useButtons;          // 60
    uint32_t value;               // 64: passed with the registration
};
static_assert(sizeof(MomMouseCollisionParams) == 68);
static_assert(offsetof(MomMouseCollisionParams, rectangleId) == 24);

struct MomCursorCollisionParams {
    Ptr32<QmxNodeCommand> hit;      // 0
    Ptr32<QmxNodeCommand> release;  // 4
    Ptr32<MomButtonRow> rows;       // 8
    int32_t hitCount;               // 12
    int32_t releaseCount;           // 16
    int32_t rowCount;               // 20
    uint32_t unused;                // 24
    float offsetX;                  // 28
    float offsetY;                  // 32
    float width;                    // 36
    float height;                   // 40
    uint32_t groupMask;             // 44
    uint32_t sendHit;               // 48
    uint32_t sendRelease;           // 52
    uint32_t useRows;               // 56
};
static_assert(sizeof(MomCursorCollisionParams) == 60);

class MomCollision : public QmxMomentum {
public:
    static constexpr uint32_t kTypeId = 1000;
    MomCollision(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount);
    ~MomCollision() override;
    uint32_t GetType() override { return kTypeId; }
    void Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) override;

    int32_t GetPreviousResult() const { return m_Previous; }

private:
    static int32_t HitTestCallback(void* data, QmxQuimbel* node, int32_t, int32_t, void*);
    static int32_t DebugDrawCallback(void* data, QmxQuimbel* node, int32_t, int32_t, void*);
    void PlaceWorldShape(const QmxMatrix& world);
    void HitTest(QmxQuimbel* node);

    const MomCollisionParams* m_Params = nullptr;
    const QmxNodeCommand* m_Commands = nullptr;
    EscCollision* m_Essence = nullptr;
    const void* m_LocalShape = nullptr;
    QmxCollisionShapeEntry* m_WorldShape = nullptr;
    int32_t m_HitHandle = MOM_NO_CALLBACK;
    int32_t m_DrawHandle = MOM_NO_CALLBACK;
    int32_t m_Previous = 0;
};

class MomCursorCollision : public QmxMomentum {
public:
    static constexpr uint32_t kTypeId = 1002;
    MomCursorCollision(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount);
    ~MomCursorCollision() override;
    uint32_t GetType() override { return kTypeId; }
    void Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) override;

    const QmxCollisionShapeEntry& GetShape() const { return m_Shape; }

private:
    static int32_t HitTestCallback(void* data, QmxQuimbel* node, int32_t, int32_t, void*);
    static int32_t DebugDrawCallback(void* data, QmxQuimbel* node, int32_t, int32_t, void*);
    void HitTest(QmxQuimbel* node);

    const MomCursorCollisionParams* m_Params = nullptr;
    const QmxNodeCommand* m_HitCommands = nullptr;
    const QmxNodeCommand* m_ReleaseCommands = nullptr;
    const MomButtonRow* m_Rows = nullptr;
    // Belongs to no group: other shapes' tests never find it.
    QmxCollisionShapeEntry m_Shape{QMX_SHAPE_RECT, nullptr, 0, 0, 0};
    bool m_InWorld = false;
    int32_t m_HitHandle = MOM_NO_CALLBACK;
    int32_t m_DrawHandle = MOM_NO_CALLBACK;
    uint32_t m_Previous = 0;
};

class MomMouseCollision : public QmxMomentum {
public:
    static constexpr uint32_t kTypeId = 1001;
    MomMouseCollision(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount);
    ~MomMouseCollision() override;
    uint32_t GetType() override { return kTypeId; }
    void Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) override;

    int32_t GetRectangleId() const { return m_Id; }
    int32_t GetPressCount(int32_t row) const { return m_Presses[row]; }

private:
    static int32_t DebugDrawCallback(void* data, QmxQuimbel* node, int32_t, int32_t, void*);
    int32_t ResolveId(const QmxQuimbel* node) const;
    void Buttons(QmxQuimbel* node, bool over);

    const MomMouseCollisionParams* m_Params = nullptr;
    const QmxNodeCommand* m_Enter = nullptr;
    const QmxNodeCommand* m_Leave = nullptr;
    const MomButtonRow* m_Rows = nullptr;
    EscVertex* m_Vertex = nullptr;
    int32_t* m_Presses = nullptr;
    int32_t m_Id = -1;
    int32_t m_Handle = 0;
    int32_t m_DrawHandle = MOM_NO_CALLBACK;
};
