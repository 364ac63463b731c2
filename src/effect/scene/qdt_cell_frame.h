// QdtCellFrame (node type 208, "Cell Frame"): a 2D layout of cells, a tree of placed, rotated and
// scaled rectangles whose units are coloured quads, plain or textured with crops that may be
// animated frame by frame. Cells may hang from other nodes or the camera through coordinate
// systems; cells with hit rectangles report the topmost one under the pointer while a button
// repeats. The cell data are read in place from the node's essences and never written: the
// node keeps the cell tree, the matrices and the animation states of the elements itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/core/qmx_vector.h"
#include "effect/scene/qdt_drawable.h"

class EscCellArrange;
class EscCellCrop;
class EscCellCropAnim;
class EscCellUnitCommon;
class QmxEssence;
class QmxQdtDynamicPrimitive;

inline constexpr uint32_t QMX_NODE_TYPE_CELL_FRAME = 208;

struct _qdtCellFrameInfo {
    float z;                  // base z of every vertex; also the sort distance with the world z
    int32_t animationStates;  // capacity of crop-animation states
};
static_assert(sizeof(_qdtCellFrameInfo) == 8);

// A cell of the arrangement (the node links are pointer slots of the data).
struct _qdtCellRecord {
    uint32_t id;
    Ptr32<uint8_t> firstChild, lastChild, nextSibling, previousSibling;
    uint32_t kindCode;  // kind = code >> 18: 3-4 flat units, 5-6 Gouraud, 12 hit, 15 inactive, 16 coordinates
    int32_t index;      // unit, hit-rectangle or coordinate-system index within the kind
    float x, y, z;
    float rotation;     // degrees about z
    float scaleX, scaleY;
    uint32_t unread52;
    int32_t matrixIndex;
};
static_assert(sizeof(_qdtCellRecord) == 60);
static_assert(offsetof(_qdtCellRecord, kindCode) == 20);
static_assert(offsetof(_qdtCellRecord, matrixIndex) == 56);
// The bytes of a cell the node reads.
inline constexpr uint32_t QDT_CELL_READ_SIZE = offsetof(_qdtCellRecord, unread52);

// A quad of a unit: flat elements carry one colour, Gouraud elements four.
struct _qdtCellElement {
    uint32_t kindCode;   // kind 3 flat (52 bytes), kind 5 Gouraud (64 bytes); other kinds end the chain
    uint32_t textureRef; // kind 0 plain, 1 crop, 2 crop animation
    int32_t textureIndex;
    int32_t flip;        // 1 mirror u, 2 mirror v, 3 both
    int32_t renderState; // blend mode given per element when the node's blend mode is 0
    int32_t colourMode;  // 0..7
    float width, height;
    float x, y;          // top-left corner
    uint32_t flags;      // bit 0 animated
    Ptr32<uint8_t> animationState;  // not written by this node
    uint32_t colours[4]; // flat: colours[0]; Gouraud: top-left, bottom-left, top-right, bottom-right
};
static_assert(sizeof(_qdtCellElement) == 64);
static_assert(offsetof(_qdtCellElement, colours) == 48);
inline constexpr uint32_t QDT_CELL_FLAT_SIZE = 52;
inline constexpr uint32_t QDT_CELL_GOURAUD_SIZE = 64;

struct _qdtCellCrop {
    uint32_t id;
    int32_t textureItem;
    float ul, vt, ur, vb;
};
static_assert(sizeof(_qdtCellCrop) == 24);

struct _qdtCellCropAnim {
    uint32_t kindCode;
    Ptr32<uint8_t> frames;
    int32_t frameCount;
    uint32_t flags;  // bit 1 loop
};
static_assert(sizeof(_qdtCellCropAnim) == 16);

struct _qdtCellCropFrame {
    uint32_t id;
    int32_t crop;
    int32_t duration;  // updates
};
static_assert(sizeof(_qdtCellCropFrame) == 12);

struct _qdtCellHitRect {
    uint32_t id;
    uint32_t unread4;
    float x0, y0, x1, y1;
};
static_assert(sizeof(_qdtCellHitRect) == 24);

struct _qdtCellCoordinates {
    int32_t type;        // -1 identity, -2 camera target, -3 camera position, -4 a node
    uint32_t unread4;
    int32_t dataId;      // type -4
    int32_t translationOnly;
    int32_t partSelector;  // -2 part matrix of partIndex, -1 world matrix, >= 0 part world matrix
    int32_t partIndex;
    int32_t projection;  // 1 world to screen, 2 screen to world
};
static_assert(sizeof(_qdtCellCoordinates) == 28);

class QdtCellFrame : public QdtDrawable {
public:
    QdtCellFrame(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                 const QmxMakeParams* parameters);
    ~QdtCellFrame() override;

    static uint32_t TypeId() { return QMX_NODE_TYPE_CELL_FRAME; }
    static QmxQuimbel* Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                              const void* parameters) {
        return QdtCreateNode<QdtCellFrame>(parent, control, record, parameters);
    }

    uint32_t GetType() override { return QMX_NODE_TYPE_CELL_FRAME; }
    void Update(QmxQuimbel* parent) override;
    void Draw(QmxQuimbel* parent, QmxQuimbelSortManager* sorter, int32_t passCode) override;
    int32_t GetPartWorldMatrix(QmxMatrix* dst, const QmxMatrix* src, int32_t index) override;
    int32_t GetPartCount() override { return m_CellCount; }
    float GetCameraDistanceSq(const QmxCameraRecord* camera) override;
    float GetCameraDepthSq(const QmxCameraRecord* camera) override { return GetCameraDistanceSq(camera); }
    const char* GetName() override { return "Cell Frame"; }
    // The hit cell as the arena offset of its record; 0 for none.
    int32_t GetCellData(int32_t) override { return int32_t(m_HitCell); }
    void SetCellData(int32_t cell, int32_t) override { m_HitCell = uint32_t(cell); }

    bool IsShootable() const { return (m_Flags & kShootable) != 0; }
    bool TestsHits() const { return (m_Flags & kHitTesting) != 0; }
    int32_t GetPlacement() const { return m_Placement; }
    // Depth-first number of a cell record; -1 for a record that is not a cell of this frame.
    int32_t MatrixIndexOf(const void* cell) const;
    const QmxMatrix* GetCellWorld(int32_t index) const;
    int32_t GetAnimationStateCount() const { return m_StateCount; }
    QmxQdtDynamicPrimitive* GetPrimitive() const { return m_Primitive; }
    // The frame an element shows; 0 without an animation state.
    int32_t AnimationFrameOf(const void* element) const;

private:
    static constexpr uint32_t kShootable = 1;
    static constexpr uint32_t kHitTesting = 2;

    struct Cell {
        const _qdtCellRecord* record;
        int32_t parent;
        int32_t subtreeEnd;  // index after the cell's subtree
        bool hidden;         // the cell or one above it is inactive
        QmxMatrix world;
        QmxMatrix local;
    };
    struct AnimationState {
        int32_t valid;
        int32_t time;  // 1/4096 update
        int32_t frame;
        int32_t spare;
        const _qdtCellElement* element;
    };
    // Visits the elements of a unit, in chain order, as long as they lie inside the data.
    template <class Visit>
    void ForEachElement(const EscCellUnitCommon* table, int32_t unit, Visit visit) const;

    bool Build();
    bool BuildCells();
    void BuildAnimationStates();
    void MarkHidden();
    void PlaceCells();
    bool CoordinateMatrix(const Cell& cell, QmxMatrix* out);
    void StepAnimations();
    void HitTest();
    bool Hits(const Cell& cell, float x, float y);
    const EscCellUnitCommon* UnitTable(uint32_t kindCode) const;
    const _qdtCellCrop* ElementCrop(const _qdtCellElement& element);
    const _qdtCellCropAnim* CropAnimation(const _qdtCellElement& element);
    AnimationState* StateOf(const void* element) const;
    void DrawElement(const Cell& cell, const _qdtCellElement& element, uint32_t colour, int32_t passCode);
    bool HeldBy(const QmxEssence* essence, const void* p, uint64_t bytes) const;

    QmxMatrix m_World{};
    QmxMatrix m_Scratch{};
    QmxMatrix m_Root{};
    const _qdtCellFrameInfo* m_Info = nullptr;
    EscTexture* m_Texture = nullptr;
    EscMaterial* m_Material = nullptr;
    EscCellCropAnim* m_CropAnim = nullptr;
    EscCellCrop* m_Crop = nullptr;
    EscCellArrange* m_Arrange = nullptr;
    const EscCellUnitCommon* m_Units[2] = {};
    QmxEssence* m_ShotFrame = nullptr;
    QmxEssence* m_Transition = nullptr;
    QmxEssence* m_Rects = nullptr;
    QmxEssence* m_Coordinates = nullptr;
    Cell* m_Cells = nullptr;
    int32_t m_CellCount = 0;
    int32_t m_Placement = 0;  // 0 never placed, 1 placed, 2 not ready
    bool m_Ready = false;
    uint32_t m_Flags = 0;
    uint32_t m_HitCell = 0;
    AnimationState* m_States = nullptr;
    int32_t m_StateCapacity = 0;
    int32_t m_StateCount = 0;
    QmxQdtDynamicPrimitive* m_Primitive = nullptr;
};
