// MomVertex (404): animates one entry of the node's vertex essence through a list of timed keys;
// each key picks its value (fixed, seeded, drawn when it becomes current, drawn every frame) and
// is reached from the previous key's value by holding, linearly or by a jump. Time advances one
// per frame whatever the node's time scale; the behaviour never sets the out flag.
//
// Record (16 bytes): 0 i32 key count (1 or more)   4 -> keys (44 bytes each)
//                    8 u32 vertex entry written   12 u32 loop (0 holds the last key)
// Key (44 bytes):    0, 4, 8 f32 x, y, z (value or lower ends)   12 u32 w (kind 0 only)
//                    16, 20, 24 f32 upper ends   28 not read   32 u32 kind: 1 seed A, 2 seed B,
//                    3 random when current, 4 random every frame, other fixed
//                    36 i32 approach: 0 hold the previous key's value, 1 linear, other jump
//                    40 f32 duration in frames (below 1e-7 raised to 1e-7 in the record)
#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/behaviour/qmx_momentum.h"
#include "framework/memory/ptr32.h"

class EscVertex;

struct MomVertexKey {
    float value[3];     // 0
    uint32_t w;         // 12
    float upper[3];     // 16
    uint32_t unread28;  // 28
    uint32_t kind;      // 32
    int32_t approach;   // 36
    float duration;     // 40
};
static_assert(sizeof(MomVertexKey) == 44);
static_assert(offsetof(MomVertexKey, duration) == 40);

struct MomVertexParams {
    int32_t keyCount;            // 0
    Ptr32<MomVertexKey> keys;    // 4
    uint32_t entry;              // 8
    uint32_t loop;               // 12
};
static_assert(sizeof(MomVertexParams) == 16);

class MomVertex : public QmxMomentum {
public:
    static constexpr uint32_t kTypeId = 404;

    MomVertex(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount);

    uint32_t GetType() override { return kTypeId; }
    void Apply(QmxQuimbel* node, QmxMatrix* matrix, int32_t* flag) override;

    // The value written in the latest Apply (x, y, z and w's bits as a float).
    const float* GetWritten() const { return m_Written; }

private:
    // The key's value into the current key value; seeded and random-once kinds draw only when
    // `draw` is set.
    void KeyValue(QmxQuimbel* node, int32_t k, bool draw);

    const MomVertexParams* m_Params = nullptr;
    MomVertexKey* m_Keys = nullptr;
    EscVertex* m_Vertex = nullptr;
    float m_Elapsed = 0.0f;
    float m_Total = 0.01f;
    int32_t m_Current = -1;
    int32_t m_PreviousFrame = -1;
    float m_CurrentValue[4] = {};
    float m_PreviousValue[4] = {};
    float m_Written[4] = {};
};
