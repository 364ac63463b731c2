// Essences of the 2D cell data. Each holds one parameter block of element lists and answers
// `GetElement` (reference id, index) with the address of an element for the kinds it serves
// (qmx_ref_id.h); anything else, a missing block, an index out of range or an element that does
// not lie inside the data answers null.
//
// Blocks (-> is a pointer slot):
//   1008 crop:          0 i32 count    4 -> elements (24 bytes)
//   1014 crop anim:     0 -> elements (16 bytes)   4 i32 count
//   1011/1012 units:    0 -> units (12 bytes: 0 not read, 4 -> elements, 8 i32 element count;
//                       elements of 52 (flat) or 64 (Gouraud) bytes)   4 i32 unit count
//   1009 arrangement:   0 -> root node   4 not read   8 i32 node count; node word 1 -> first
//                       child, word 3 -> next sibling, named fields up to offset 52
//   1013 shot frames:   three {-> elements (44 bytes), i32 count}, for kinds 8, 9, 10
//   1015 transitions:   0 -> elements (12 bytes: 4 -> sub-elements, 8 count)   4 i32 count;
//                       sub-element 48 bytes (40 -> entries, 44 count), entry 40 bytes
//   1016 2D rectangles: 0 i32 count    4 -> elements (24 bytes)
//   1017 work:          0 not read     4 -> work record (60 bytes)
//   1019 handles:       0 i32 count    4 -> elements (12 bytes)
//   1020 coordinates:   0 i32 count    4 -> elements (28 bytes)
#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/core/qmx_essence.h"
#include "framework/memory/ptr32.h"

class EscMaterial;

struct EscCellCountFirst {
    int32_t count;            // 0
    Ptr32<uint8_t> elements;  // 4
};
static_assert(sizeof(EscCellCountFirst) == 8);

struct EscCellListFirst {
    Ptr32<uint8_t> elements;  // 0
    int32_t count;            // 4
};
static_assert(sizeof(EscCellListFirst) == 8);

struct EscCellCropElement {
    uint32_t id;        // 0
    uint32_t unread4;   // 4
    float uv[4];        // 8 UV_U0, UV_V0, UV_U1, UV_V1
};
static_assert(sizeof(EscCellCropElement) == 24);

// The fields of a flat or Gouraud unit element that subsystem 14 names.
struct EscCellUnitElementHead {
    uint32_t id;             // 0
    uint32_t refHandle;      // 4
    uint32_t refIndex;       // 8
    uint32_t unread12[3];    // 12
    float size[2];           // 24 _fSizeW, _fSizeH
    float pivot[2];          // 32 _fPivotX, _fPivotY
    uint32_t unread40;       // 40
    Ptr32<uint8_t> link;     // 44 state a node attached to the element
};
static_assert(sizeof(EscCellUnitElementHead) == 48);

struct EscCellFlatElement {
    EscCellUnitElementHead head;  // 0
    uint32_t color;               // 48 _uCol
};
static_assert(sizeof(EscCellFlatElement) == 52);

struct EscCellGouraudElement {
    EscCellUnitElementHead head;  // 0
    uint32_t colors[4];           // 48 _uColLT, _uColLB, _uColRT, _uColRB
};
static_assert(sizeof(EscCellGouraudElement) == 64);
static_assert(offsetof(EscCellGouraudElement, colors) == 48);

struct EscCellUnit {
    uint32_t unread;          // 0
    Ptr32<uint8_t> elements;  // 4
    int32_t elementCount;     // 8
};
static_assert(sizeof(EscCellUnit) == 12);

struct EscCellArrangeBlock {
    Ptr32<uint8_t> root;  // 0
    uint32_t unread;      // 4
    int32_t nodeCount;    // 8
};
static_assert(sizeof(EscCellArrangeBlock) == 12);

struct EscShotFrameBlock {
    EscCellListFirst lists[3];  // 0
};
static_assert(sizeof(EscShotFrameBlock) == 24);

struct EscQdtWorkBlock {
    uint32_t unread;        // 0
    Ptr32<uint8_t> record;  // 4
};
static_assert(sizeof(EscQdtWorkBlock) == 8);

inline constexpr uint32_t ESC_CELL_ARRANGE_NODE_SIZE = 52;
inline constexpr uint32_t ESC_CELL_WORK_RECORD_SIZE = 60;

// A list of elements in the data: null unless element index lies inside it.
uint8_t* EscCellElement(const QmxEssence& essence, Ptr32<uint8_t> elements, int32_t count, int32_t index,
                        uint32_t elementSize);

// The shared base of the flat and Gouraud cell units.
class EscCellUnitCommon : public QmxEssence {
public:
    using QmxEssence::QmxEssence;
    virtual int32_t GetUnitCount() const { return 0; }
    virtual const EscCellUnit* GetUnit(int32_t) const { return nullptr; }
};

class EscCellCrop : public QmxEssence {
public:
    static constexpr uint32_t kTypeId = 1008;
    EscCellCrop(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record);
    uint32_t GetType() const override { return kTypeId; }
    void* GetElement(uint32_t id, uint32_t index) override;
    uint8_t* GetCrop(int32_t index) const;

private:
    const EscCellCountFirst* m_Block;
};

class EscCellCropAnim : public QmxEssence {
public:
    static constexpr uint32_t kTypeId = 1014;
    EscCellCropAnim(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record);
    uint32_t GetType() const override { return kTypeId; }
    void* GetElement(uint32_t id, uint32_t index) override;
    static void ClearElement(void* element);

private:
    const EscCellListFirst* m_Block;
};

class EscCellUnitList : public EscCellUnitCommon {
public:
    EscCellUnitList(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record, uint32_t tag, uint32_t kind,
                    uint32_t elementSize);
    void* GetElement(uint32_t id, uint32_t index) override;
    int32_t GetUnitCount() const override;
    const EscCellUnit* GetUnit(int32_t index) const override;

private:
    const EscCellListFirst* m_Block;
    uint32_t m_Kind;
    uint32_t m_ElementSize;
};

class EscCellUnitFlat : public EscCellUnitList {
public:
    static constexpr uint32_t kTypeId = 1011;
    EscCellUnitFlat(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record);
    uint32_t GetType() const override { return kTypeId; }
};

class EscCellUnitGouraud : public EscCellUnitList {
public:
    static constexpr uint32_t kTypeId = 1012;
    EscCellUnitGouraud(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record);
    uint32_t GetType() const override { return kTypeId; }
};

class EscCellArrange : public QmxEssence {
public:
    static constexpr uint32_t kTypeId = 1009;
    EscCellArrange(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record);
    uint32_t GetType() const override { return kTypeId; }
    void* GetElement(uint32_t id, uint32_t index) override;
    uint8_t* GetRoot() const;
    int32_t GetNodeCount() const { return m_Block != nullptr ? m_Block->nodeCount : 0; }
    // Depth-first pre-order from node and its siblings: the node at which *counter reaches
    // target. The walk visits at most the block's node count of nodes, so linked cycles end.
    uint8_t* FindNode(uint8_t* node, int32_t* counter, int32_t target) const;

private:
    uint8_t* Walk(uint8_t* node, int32_t* counter, int32_t target, uint64_t* budget) const;

    const EscCellArrangeBlock* m_Block;
};

class EscShotFrame : public QmxEssence {
public:
    static constexpr uint32_t kTypeId = 1013;
    EscShotFrame(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record);
    uint32_t GetType() const override { return kTypeId; }
    void* GetElement(uint32_t id, uint32_t index) override;
    bool HasLists() const { return m_Block != nullptr; }

private:
    const EscShotFrameBlock* m_Block;
};

class EscTransition : public QmxEssence {
public:
    static constexpr uint32_t kTypeId = 1015;
    // Clears word 9 of every entry whose word 0 is 2.
    EscTransition(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record);
    uint32_t GetType() const override { return kTypeId; }
    void* GetElement(uint32_t id, uint32_t index) override;
    // The block's element count instead of the record's item count.
    uint32_t GetItemCount() const override;

private:
    void Normalise();

    const EscCellListFirst* m_Block;
};

// The plain lists whose block starts with the count: 2D rectangles, handles, coordinates.
class EscCellCountList : public QmxEssence {
public:
    EscCellCountList(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record, uint32_t tag, uint32_t kind,
                     uint32_t elementSize);
    void* GetElement(uint32_t id, uint32_t index) override;

private:
    const EscCellCountFirst* m_Block;
    uint32_t m_Kind;
    uint32_t m_ElementSize;
};

class Esc2dRectCollision : public EscCellCountList {
public:
    static constexpr uint32_t kTypeId = 1016;
    Esc2dRectCollision(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record);
    uint32_t GetType() const override { return kTypeId; }
};

class EscHandleWork : public EscCellCountList {
public:
    static constexpr uint32_t kTypeId = 1019;
    EscHandleWork(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record);
    uint32_t GetType() const override { return kTypeId; }
};

class EscCoordinateSystem : public EscCellCountList {
public:
    static constexpr uint32_t kTypeId = 1020;
    EscCoordinateSystem(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record);
    uint32_t GetType() const override { return kTypeId; }
};

class EscQdtWork : public QmxEssence {
public:
    static constexpr uint32_t kTypeId = 1017;
    EscQdtWork(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record);
    uint32_t GetType() const override { return kTypeId; }
    void* GetElement(uint32_t id, uint32_t index) override;

    // Working words of the nodes.
    int32_t m_Work[2] = {};
    // Given by the shot-frame behaviour: the material that takes the work colour and the matrix
    // the work transform goes into (none: the node's world matrix).
    EscMaterial* m_Material = nullptr;
    float* m_Matrix = nullptr;

private:
    const EscQdtWorkBlock* m_Block;
};

class EscCellUnitTextBox : public QmxEssence {
public:
    static constexpr uint32_t kTypeId = 1018;
    EscCellUnitTextBox(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record);
    uint32_t GetType() const override { return kTypeId; }
    void* GetElement(uint32_t, uint32_t) override { return nullptr; }
};
