// Essences that give a node geometric data of its own: a working matrix, an editable copy of a
// vertex list with its bounding box, and a table of placements applied to a matrix.
//
// Vertex list (parameter block):    0 i32 count   4 -> first vertex record
// Vertex record (24 bytes):         0 u, 4 v (f32)   8 colour ARGB   12 x, 16 y, 20 z (f32)
// Placement list (parameter block): 0 i32 count   4 -> first placement record
// Placement record (52 bytes):      0 position x, y, z   12 rotation x, 16 y, 20 z (degrees)
//                                   24 scale x, y, z      36 16 bytes not read
#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/core/qmx_essence.h"
#include "framework/memory/ptr32.h"

struct EscVertexRecord {
    float u;         // 0
    float v;         // 4
    uint32_t color;  // 8
    float x;         // 12
    float y;         // 16
    float z;         // 20
};
static_assert(sizeof(EscVertexRecord) == 24);
static_assert(offsetof(EscVertexRecord, x) == 12);

struct EscVertexList {
    int32_t count;                   // 0
    Ptr32<EscVertexRecord> first;    // 4
};
static_assert(sizeof(EscVertexList) == 8);

struct EscPlacementRecord {
    float position[3];   // 0
    float rotation[3];   // 12
    float scale[3];      // 24
    uint8_t unread[16];  // 36
};
static_assert(sizeof(EscPlacementRecord) == 52);
static_assert(offsetof(EscPlacementRecord, scale) == 24);

struct EscPlacementList {
    int32_t count;                      // 0
    Ptr32<EscPlacementRecord> first;    // 4
};
static_assert(sizeof(EscPlacementList) == 8);

inline constexpr uint32_t ESC_TAG_MATRIX = VoMakeTag("EMAT");
inline constexpr uint32_t ESC_TAG_VERTEX = VoMakeTag("EVTX");
inline constexpr uint32_t ESC_TAG_PLACEMENT = VoMakeTag("EPMT");

class EscMatrix : public QmxEssence {
public:
    static constexpr uint32_t kTypeId = 100;
    EscMatrix(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record);
    uint32_t GetType() const override { return kTypeId; }

    // Behaviours keep this address and multiply their transforms into it (row-major, row vectors).
    float* GetMatrix() { return m_Matrix; }
    void SetMatrix(const float* matrix);

private:
    float m_Matrix[16];
};

class EscVertex : public QmxEssence {
public:
    static constexpr uint32_t kTypeId = 102;
    EscVertex(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record);
    ~EscVertex() override;
    uint32_t GetType() const override { return kTypeId; }

    // Changes the copy only and widens the box; nothing when failed or out of range.
    virtual void SetPosition(uint32_t index, const float* xyz);
    // Both start from the stored values, so repeated calls do not accumulate.
    virtual void BlendColors(uint32_t color, int32_t mode);
    virtual void OffsetUV(float du, float dv);
    virtual uint32_t GetCount() const;
    virtual EscVertexRecord* GetVertex(uint32_t index);
    // Min (x, y, z, unset), then max the same way.
    virtual const float* GetBounds() const { return m_Bounds; }

private:
    void Widen(const float* xyz);

    EscVertexList* m_List = nullptr;
    EscVertexRecord* m_Copy = nullptr;
    float m_Bounds[8] = {};
};

// Writes the position words of one vertex record.
void QmxSetVertexPosition(EscVertexRecord* vertex, float x, float y, float z);

class EscPlacement : public QmxEssence {
public:
    static constexpr uint32_t kTypeId = 1007;
    EscPlacement(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record);
    uint32_t GetType() const override { return kTypeId; }

    // matrix = S x Rx x Ry x Rz x T x matrix for placement index; the identity for an index out
    // of range (or records outside the data).
    void ApplyPlacement(uint32_t index, float* matrix) const;

    // The list read as an instance table of 13-float rows (the record's last 16 bytes hold
    // columns 9 to 12): the row count as stored, 0 without a list.
    int32_t GetRowCount() const;
    // A non-negative count whose rows lie inside the data.
    bool HoldsRows() const;
    // Column 0..12 of a row; 0 for a row not below the count, rows outside the data or a column
    // past 12.
    float GetRowValue(uint32_t row, uint32_t column) const;

private:
    EscPlacementList* m_List = nullptr;
};

// Degrees to a 16-bit angle; above 360 the whole turns are taken off first.
int32_t EscPlacementAngle(float degrees);
