/*
 * Lays out, animates and draws a tree of flat cells in screen space and records which cell a mouse
 * press hit. Build flattens the linked cell records into an array where a parent comes before its
 * children, so later passes are single loops. Update tests the mouse against the previous
 * placement, then computes new matrices and steps the crop animations. Draw turns the elements of
 * each visible cell into quads. The cell index is shared by MatrixIndexOf, GetCellWorld and
 * GetPartWorldMatrix.
 */
#include "effect/scene/qdt_cell_frame.h"

#include <cmath>
#include <unordered_set>
#include <vector>

#include "effect/core/draw/esc_texture.h"
#include "effect/core/draw/qmx_primitive.h"
#include "effect/core/draw/qmx_qdt_primitive.h"
#include "effect/core/essence/esc_cell.h"
#include "effect/core/essence/esc_material.h"
#include "effect/core/essence/qmx_ref_id.h"
#include "effect/core/input/qmx_input.h"
#include "effect/core/input/qmx_input_backend.h"
#include "effect/core/qmx_buffer_heap.h"
#include "effect/core/qmx_camera.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_math.h"
#include "effect/core/qmx_qdt_data_control.h"
#include "effect/scene/qmx_quimbel_internal.h"
#include "framework/memory/arena.h"
#include "xw/math/xw_math_types.h"

namespace {

constexpr uint32_t kKindInactive = 15;
// Results of QmxCellUnitKindOf. The first two are also indices into m_Units, which UnitTable
// relies on.
constexpr uint32_t kUnitFlat = 0;
constexpr uint32_t kUnitGouraud = 1;
constexpr uint32_t kUnitHit = 2;
constexpr uint32_t kUnitCoordinates = 3;
// Kinds found in an element's first word, numbered apart from the unit kinds: 3 means flat here
// but coordinates above.
constexpr uint32_t kElementFlat = 3;
constexpr uint32_t kElementGouraud = 5;
constexpr uint32_t kTexturePlain = 0;
constexpr uint32_t kTextureCrop = 1;
constexpr uint32_t kTextureAnimation = 2;
constexpr uint32_t kAnimationKind = 2;
constexpr uint32_t kAnimationLoop = 2;
// Each animation step adds this much time, and durations are scaled by it: a frame of duration 3
// ends when its time reaches 12288, on the third step.
constexpr int32_t kTimeUnit = 4096;
constexpr float kDegreesToAngle = 182.04445f;
constexpr uint32_t kFormatPCT = 2;
constexpr float kFrontZ = -1.0f;

uint32_t KindOf(uint32_t code) {
    return QmxRefKindOf(code);
}

// Bytes of a unit element of the given kind; 0 for kinds that end a chain.
uint32_t ElementSize(uint32_t code) {
    switch (KindOf(code)) {
    case kElementFlat: return QDT_CELL_FLAT_SIZE;
    case kElementGouraud: return QDT_CELL_GOURAUD_SIZE;
    default: return 0;
    }
}

QmxMatrix Identity() {
    QmxMatrix m;
    qmx::scene::SetIdentity(&m);
    return m;
}

// p x m for a row vector (x, y, z, 1).
QmxVector Transform(const QmxMatrix& m, float x, float y, float z) {
    QmxVector out;
    out.x = x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0];
    out.y = x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1];
    out.z = x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2];
    out.w = 1.0f;
    return out;
}

float Cross(float ux, float uy, float vx, float vy) {
    return ux * vy - uy * vx;
}

// q lies strictly inside the quad p0 p1 p2 p3 (corners in order): on the inner side of every
// edge. Edges do not hit; the diagonal between the quad's two triangles does.
bool StrictlyInside(const QmxVector& q, const QmxVector (&p)[4]) {
    for (int i = 0; i < 4; ++i) {
        const QmxVector& a = p[i];
        const QmxVector& b = p[(i + 1) % 4];
        // For the square (0,0) (10,0) (10,10) (0,10) and q = (5,5), the first edge gives 5 * 5 - 5
        // * -5 = 50; q = (5,0) on that edge gives 0 and fails. Corners listed the other way round
        // give negative values, so the winding matters. The negated comparison makes a NaN count
        // as outside.
        if (!(Cross(q.x - a.x, q.y - a.y, q.x - b.x, q.y - b.y) > 0.0f)) return false;
    }
    return true;
}

}  // namespace

QdtCellFrame::QdtCellFrame(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                           const QmxMakeParams* parameters)
    : QdtDrawable(parent, control, record, parameters) {
    // The world matrix lives in the node.
    FreeWorldMatrix();
    // Set up before the failure checks, so a failed node still has a world matrix to point to.
    m_World = Identity();
    m_Scratch = Identity();
    m_Root = Identity();
    SetWorldMatrixStorage(&m_World);
    if (IsFailed()) return;
    if (!Build()) Fail();
}

QdtCellFrame::~QdtCellFrame() {
    qmx::BufferFree(m_Cells);
    m_Cells = nullptr;
    qmx::BufferFree(m_States);
    m_States = nullptr;
    delete m_Primitive;
    m_Primitive = nullptr;
    // m_World is destroyed before the base class destructor runs, so the base must not keep its
    // address.
    SetWorldMatrixStorage(nullptr);
}

bool QdtCellFrame::HeldBy(const QmxEssence* essence, const void* p, uint64_t bytes) const {
    const QmxQdtDataControl* control = essence != nullptr ? essence->GetControl() : nullptr;
    // The order matters: OffsetOf is asked only about a pointer already known to lie in the arena.
    return control != nullptr && p != nullptr && arena::ContainsRange(p, size_t(bytes)) &&
           control->HoldsNodeData(arena::OffsetOf(p), bytes);
}

bool QdtCellFrame::Build() {
    m_Info = TypeRecord<_qdtCellFrameInfo>();
    m_Texture = FindTexture(0);
    m_Material = FindMaterial(0);
    m_CropAnim = static_cast<EscCellCropAnim*>(FindEssence(EscCellCropAnim::kTypeId, 0));
    m_Crop = static_cast<EscCellCrop*>(FindEssence(EscCellCrop::kTypeId, 0));
    m_Arrange = static_cast<EscCellArrange*>(FindEssence(EscCellArrange::kTypeId, 0));
    m_Units[kUnitFlat] = static_cast<EscCellUnitCommon*>(FindEssence(EscCellUnitFlat::kTypeId, 0));
    m_Units[kUnitGouraud] = static_cast<EscCellUnitCommon*>(FindEssence(EscCellUnitGouraud::kTypeId, 0));
    m_ShotFrame = FindEssence(EscShotFrame::kTypeId, 0);
    m_Transition = FindEssence(EscTransition::kTypeId, 0);
    m_Rects = FindEssence(Esc2dRectCollision::kTypeId, 0);
    m_Coordinates = FindEssence(EscCoordinateSystem::kTypeId, 0);
    // Hits uses m_Rects without a null check, so kHitTesting is set only when the rectangles were
    // found.
    if (m_ShotFrame != nullptr) {
        m_Flags |= kShootable;
        if (m_Transition != nullptr && m_Rects != nullptr) m_Flags |= kHitTesting;
    }
    // Unit tables, crop animations and coordinate systems may be missing; the code that uses them
    // tests for null.
    if (m_Info == nullptr || m_Texture == nullptr || m_Material == nullptr || m_Crop == nullptr ||
        m_Arrange == nullptr)
        return false;
    // The crop table is the crop essence's list: it must hold crop 0.
    if (m_Crop->GetCrop(0) == nullptr) return false;
    if (!BuildCells()) return false;
    m_Ready = true;
    BuildAnimationStates();
    m_Primitive = new QmxQdtDynamicPrimitive(this);
    return !m_Primitive->IsFailed();
}

bool QdtCellFrame::BuildCells() {
    const int32_t count = m_Arrange->GetNodeCount();
    const uint8_t* first = m_Arrange->GetRoot();
    if (count <= 0 || !HeldBy(m_Arrange, first, QDT_CELL_READ_SIZE)) return false;
    // Depth first from the first cell, bounded by the cell count; a record met twice (a cycle) or
    // one outside the data ends its branch.
    std::vector<const _qdtCellRecord*> order;
    std::vector<int32_t> parents;
    std::unordered_set<const void*> seen;
    struct Pending {
        const uint8_t* record;
        int32_t parent;
    };
    std::vector<Pending> stack{{first, -1}};
    while (!stack.empty() && int32_t(order.size()) < count) {
        const Pending p = stack.back();
        stack.pop_back();
        // The range check comes before the record's links are read below. The insert comes last
        // because it also marks the record as visited.
        if (p.record == nullptr || !HeldBy(m_Arrange, p.record, QDT_CELL_READ_SIZE) || !seen.insert(p.record).second)
            continue;
        const auto* cell = reinterpret_cast<const _qdtCellRecord*>(p.record);
        const int32_t index = int32_t(order.size());
        order.push_back(cell);
        parents.push_back(p.parent);
        // The sibling goes on the stack first so that the child is popped first. For A with
        // children B and C, and D below B, the order is A, B, D, C with parents -1, 0, 1, 0.
        // Siblings of the first cell become further roots with parent -1.
        stack.push_back({cell->nextSibling.get(), p.parent});
        stack.push_back({cell->firstChild.get(), index});
    }
    m_CellCount = int32_t(order.size());
    m_Cells = static_cast<Cell*>(qmx::BufferAllocZero(uint32_t(uint64_t(m_CellCount) * sizeof(Cell))));
    if (m_Cells == nullptr) {
        m_CellCount = 0;
        return false;
    }
    for (int32_t i = 0; i < m_CellCount; ++i) {
        Cell& c = m_Cells[i];
        c.record = order[size_t(i)];
        c.parent = parents[size_t(i)];
        c.subtreeEnd = i + 1;
        c.world = Identity();
        c.local = Identity();
    }
    // Pre-order: a cell's subtree ends where the next cell not below it starts.
    for (int32_t i = m_CellCount - 1; i >= 0; --i) {
        // Going backwards makes a child's end final before its parent takes it over. For the order
        // A, B, D, C with D below B, the ends are 4, 3, 3, 4.
        const int32_t parent = m_Cells[i].parent;
        if (parent >= 0 && m_Cells[i].subtreeEnd > m_Cells[parent].subtreeEnd)
            m_Cells[parent].subtreeEnd = m_Cells[i].subtreeEnd;
    }
    MarkHidden();
    return true;
}

void QdtCellFrame::MarkHidden() {
    for (int32_t i = 0; i < m_CellCount; ++i) {
        Cell& c = m_Cells[i];
        // Parents have lower indices, so the parent's flag is already up to date and one pass
        // hides whole subtrees. The kind is read from the record again on each call, so a cell can
        // be switched off or on between placements.
        c.hidden = KindOf(c.record->kindCode) == kKindInactive || (c.parent >= 0 && m_Cells[c.parent].hidden);
    }
}

template <class Visit>
void QdtCellFrame::ForEachElement(const EscCellUnitCommon* table, int32_t unit, Visit visit) const {
    if (table == nullptr) return;
    const EscCellUnit* u = table->GetUnit(unit);
    if (u == nullptr) return;
    const uint8_t* p = u->elements.get();
    for (int32_t k = 0; k < u->elementCount && p != nullptr; ++k) {
        // Elements differ in size, so the kind word is checked and read first, and the whole
        // element only once its size is known. An unknown kind stops the walk, because the next
        // element cannot be located.
        if (!HeldBy(table, p, sizeof(uint32_t))) return;
        const uint32_t size = ElementSize(*reinterpret_cast<const uint32_t*>(p));
        if (size == 0 || !HeldBy(table, p, size)) return;
        visit(*reinterpret_cast<const _qdtCellElement*>(p));
        p += size;
    }
}

void QdtCellFrame::BuildAnimationStates() {
    std::vector<const _qdtCellElement*> animated;
    for (const EscCellUnitCommon* table : m_Units) {
        if (table == nullptr) continue;
        for (int32_t unit = 0; unit < table->GetUnitCount(); ++unit) {
            // Units lie one after another: the first one outside the data ends the table (a damaged
            // count would otherwise be walked to its end).
            if (table->GetUnit(unit) == nullptr) break;
            ForEachElement(table, unit, [&](const _qdtCellElement& e) {
                // The element's address in the data becomes its key in StateOf, so cells that draw
                // the same unit share one animation state.
                if ((e.flags & 1u) != 0) animated.push_back(&e);
            });
        }
    }
    // No more states than animated elements are ever taken.
    int64_t capacity = m_Info->animationStates < 0 ? 0 : m_Info->animationStates;
    // Asking for 8 states with 3 animated elements takes 3. Asking for 2 gives states to the first
    // two found, flat table first, and the third stays on frame 0.
    if (capacity > int64_t(animated.size())) capacity = int64_t(animated.size());
    if (capacity == 0) return;
    m_States = static_cast<AnimationState*>(qmx::BufferAllocZero(uint32_t(uint64_t(capacity) * sizeof(AnimationState))));
    if (m_States == nullptr) return;
    m_StateCapacity = int32_t(capacity);
    for (int32_t i = 0; i < m_StateCapacity; ++i) m_States[i] = {1, 0, 0, 0, animated[size_t(i)]};
    m_StateCount = m_StateCapacity;
}

QdtCellFrame::AnimationState* QdtCellFrame::StateOf(const void* element) const {
    for (int32_t i = 0; i < m_StateCount; ++i)
        if (m_States[i].element == element) return &m_States[i];
    return nullptr;
}

int32_t QdtCellFrame::AnimationFrameOf(const void* element) const {
    const AnimationState* s = StateOf(element);
    return s != nullptr ? s->frame : 0;
}

int32_t QdtCellFrame::MatrixIndexOf(const void* cell) const {
    for (int32_t i = 0; i < m_CellCount; ++i)
        if (m_Cells[i].record == cell) return i;
    return -1;
}

const QmxMatrix* QdtCellFrame::GetCellWorld(int32_t index) const {
    return index >= 0 && index < m_CellCount ? &m_Cells[index].world : nullptr;
}

const EscCellUnitCommon* QdtCellFrame::UnitTable(uint32_t kindCode) const {
    const uint32_t table = QmxCellUnitKindOf(kindCode);
    // Hit and coordinate cells get no table, so ForEachElement visits nothing for them and they
    // draw nothing.
    return table <= kUnitGouraud ? m_Units[table] : nullptr;
}

void QdtCellFrame::Update(QmxQuimbel*) {
    if (IsFailed() || !m_Texture->IsReady()) return;
    ComputeWorldMatrix();
    // Runs before PlaceCells, so the mouse is tested against the layout of the previous update.
    HitTest();
    ApplyMomentums();
    PlaceCells();
}

// Supplies the matrix that takes the parent's place for a coordinate cell. On false the caller
// overwrites out with the parent's matrix or the root, so a partly filled out does no harm.
bool QdtCellFrame::CoordinateMatrix(const Cell& cell, QmxMatrix* out) {
    if (QmxCellUnitKindOf(cell.record->kindCode) != kUnitCoordinates || m_Coordinates == nullptr) return false;
    const auto* cs = static_cast<const _qdtCellCoordinates*>(
        m_Coordinates->GetElement(cell.record->kindCode, uint32_t(cell.record->index)));
    if (cs == nullptr) return false;
    *out = Identity();
    switch (cs->type) {
    case -1: return true;
    case -2:
    case -3: {
        QmxCameraRecord* camera = g_QmxEnv != nullptr ? g_QmxEnv->GetCamera() : nullptr;
        if (camera == nullptr) return true;
        QmxVector at{};
        if (cs->type == -3)
            camera->GetPosition(&at);
        else
            camera->GetTarget(&at);
        out->m[3][0] = at.x, out->m[3][1] = at.y, out->m[3][2] = at.z;
        return true;
    }
    case -4: break;
    default: return false;
    }
    QmxQuimbel* top = GetRoot();
    QmxQuimbel* node = top != nullptr ? top->FindByIdInTree(cs->dataId) : nullptr;
    if (node == nullptr) return false;
    // The part calls get a null source, and an implementation such as
    // QdtCellFrame::GetPartWorldMatrix then multiplies into out, so out has to hold the identity
    // beforehand.
    if (cs->partSelector == -2) {
        node->GetPartMatrix(out, nullptr, cs->partIndex);
    } else if (cs->partSelector == -1) {
        if (node->GetWorldMatrix() != nullptr) *out = *node->GetWorldMatrix();
    } else {
        node->GetPartWorldMatrix(out, nullptr, cs->partSelector);
    }
    // Only the translation is projected; rotation and scale stay as they are unless
    // translationOnly drops them at the end, after the projected position is in place.
    QmxVector t{out->m[3][0], out->m[3][1], out->m[3][2], 1.0f};
    if (cs->projection == 1 && g_QmxEnv != nullptr) {
        float sx = 0.0f, sy = 0.0f;
        g_QmxEnv->WorldToScreen(&t, 0.0f, &sx, &sy);
        out->m[3][0] = sx, out->m[3][1] = sy, out->m[3][2] = kFrontZ, out->m[3][3] = 1.0f;
    } else if (cs->projection == 2 && g_QmxEnv != nullptr) {
        QmxVector world{};
        g_QmxEnv->ScreenToWorld(&world, &t);
        out->m[3][0] = world.x, out->m[3][1] = world.y, out->m[3][2] = world.z, out->m[3][3] = 1.0f;
    }
    if (cs->translationOnly == 1) qmx::scene::KeepTranslationOnly(out);
    return true;
}

void QdtCellFrame::PlaceCells() {
    if (!m_Ready) {
        m_Placement = 2;
        return;
    }
    m_Root = *GetWorldMatrix();
    // The node's own depth stays out of the cell matrices; DrawElement builds its vertex depth
    // from the frame record and the cell record.
    m_Root.m[3][2] = 0.0f;
    MarkHidden();
    for (int32_t i = 0; i < m_CellCount; ++i) {
        Cell& c = m_Cells[i];
        // A skipped cell keeps an old matrix, but its descendants are hidden as well, so none of
        // them reads it as a parent.
        if (c.hidden) continue;
        const _qdtCellRecord& r = *c.record;
        float angle = r.rotation;
        // 810 degrees lose two whole turns and leave 90, which is 16384 angle units. Negative
        // angles are used as they are.
        if (angle > 360.0f) angle -= std::trunc(angle / 360.0f) * 360.0f;
        const int32_t turn = xwmath::TruncToInt32(angle * kDegreesToAngle);
        float s = 0.0f, k = 1.0f;
        if (turn != 0) QmxSinCosAngle(turn, &s, &k);
        QmxMatrix& l = c.local;
        l = Identity();
        // Scale acts before rotation: with scale (2, 1) and 90 degrees the rows are (0, 2) and
        // (-1, 0), so the point (1, 0) lands on (0, 2) plus the translation.
        l.m[0][0] = r.scaleX * k, l.m[0][1] = r.scaleX * s;
        l.m[1][0] = -r.scaleY * s, l.m[1][1] = r.scaleY * k;
        l.m[3][0] = r.x, l.m[3][1] = r.y, l.m[3][2] = r.z;
        if (!CoordinateMatrix(c, &m_Scratch)) m_Scratch = c.parent >= 0 ? m_Cells[c.parent].world : m_Root;
        c.world = m_Scratch;
        qmx::scene::PreMultiply(&c.world, &c.local);
    }
    // Only a placement that follows a finished one steps the animations, so the first placement
    // does not use up time from the starting frame.
    if (m_Placement == 1) StepAnimations();
    m_Placement = 1;
}

// Accepts a record only with the expected kind and at least one frame. The frame array is not
// checked here; both callers pass it to HeldBy before reading.
const _qdtCellCropAnim* QdtCellFrame::CropAnimation(const _qdtCellElement& element) {
    if (m_CropAnim == nullptr) return nullptr;
    const auto* a = static_cast<const _qdtCellCropAnim*>(
        m_CropAnim->GetElement(element.textureRef, uint32_t(element.textureIndex)));
    if (a == nullptr || KindOf(a->kindCode) != kAnimationKind || a->frameCount < 1) return nullptr;
    return a;
}

void QdtCellFrame::StepAnimations() {
    for (int32_t i = 0; i < m_StateCount; ++i) {
        AnimationState& s = m_States[i];
        if (KindOf(s.element->textureRef) != kTextureAnimation) continue;
        const _qdtCellCropAnim* a = CropAnimation(*s.element);
        if (a == nullptr || a->frameCount <= 1) continue;
        const auto* frames = reinterpret_cast<const _qdtCellCropFrame*>(a->frames.get());
        if (!HeldBy(m_CropAnim, frames, uint64_t(a->frameCount) * sizeof(_qdtCellCropFrame))) continue;
        if (s.frame < 0 || s.frame >= a->frameCount) continue;
        s.time += kTimeUnit;
        if (int64_t(s.time) < int64_t(frames[s.frame].duration) * kTimeUnit) continue;
        // A step moves one frame at most and the time restarts at 0, so durations 0 and 1 both
        // last a single step.
        ++s.frame;
        if (s.frame < a->frameCount) {
            s.time = 0;
        } else if ((a->flags & kAnimationLoop) != 0) {
            s.frame = 0;
            s.time = 0;
        } else {
            // Without the loop flag the last frame is held: with 3 frames, the counter reaches 3
            // and is set back to 2.
            s.frame = a->frameCount - 1;
            const int64_t held = int64_t(frames[s.frame].duration) * kTimeUnit;
            s.time = held > INT32_MAX ? INT32_MAX : held < INT32_MIN ? INT32_MIN : int32_t(held);
        }
    }
}

const _qdtCellCrop* QdtCellFrame::ElementCrop(const _qdtCellElement& element) {
    int32_t crop = -1;
    switch (KindOf(element.textureRef)) {
    case kTextureCrop: crop = element.textureIndex; break;
    case kTextureAnimation: {
        const _qdtCellCropAnim* a = CropAnimation(element);
        if (a == nullptr) return nullptr;
        // An animated reference takes two hops, from the element to its animation record and from
        // the current frame to a crop number. A null result makes DrawElement skip the element.
        const int32_t frame = AnimationFrameOf(&element);
        if (frame < 0 || frame >= a->frameCount) return nullptr;
        const auto* frames = reinterpret_cast<const _qdtCellCropFrame*>(a->frames.get());
        if (!HeldBy(m_CropAnim, frames + frame, sizeof(_qdtCellCropFrame))) return nullptr;
        crop = frames[frame].crop;
        break;
    }
    default: return nullptr;
    }
    return reinterpret_cast<const _qdtCellCrop*>(m_Crop->GetCrop(crop));
}

void QdtCellFrame::DrawElement(const Cell& cell, const _qdtCellElement& e, uint32_t colour, int32_t passCode) {
    uint32_t corners[4];
    if (QmxCellUnitBlendColors(&e, corners, colour, e.colourMode) == nullptr) return;
    float z = m_Info->z + cell.record->z;
    // Depth is capped at -1: -5 + 2 stays -3, while 0 + 0 becomes -1.
    if (z > kFrontZ) z = kFrontZ;
    // Corners are in strip order: both y values at the left edge, then both at the right. The
    // colour, u and v arrays are read with the same index, so their order has to match.
    const float xs[4] = {e.x, e.x, e.x + e.width, e.x + e.width};
    const float ys[4] = {e.y, e.y + e.height, e.y, e.y + e.height};
    float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};  // left u, top v, right u, bottom v
    const uint32_t reference = KindOf(e.textureRef);
    if (reference != kTexturePlain) {
        const _qdtCellCrop* crop = ElementCrop(e);
        if (crop == nullptr) return;
        QmxFlipCellRect(uv, crop, e.flip);
        m_Texture->SelectItem(uint32_t(crop->textureItem), 0);
    }
    QmxDynamicPrimitive* p = m_Primitive->GetPrimitive();
    // The element's own render state sets the blend mode only when the node record leaves its
    // blend mode at 0.
    if (GetRecord()->blendMode == 0) p->SetBlendMode(uint32_t(e.renderState));
    const auto* world = reinterpret_cast<const D3DXMATRIX*>(&cell.world);
    if (m_Primitive->Begin(nullptr, kFormatPCT, 4, QMX_DRAW_SCREEN, QMX_KIND_TRIANGLE_STRIP, world,
                           uint8_t(passCode)) == 0)
        return;
    if (reference == kTexturePlain) p->SetTextureList(0, nullptr);
    const float us[4] = {uv[0], uv[0], uv[2], uv[2]};
    const float vs[4] = {uv[1], uv[3], uv[1], uv[3]};
    for (int n = 0; n < 4; ++n) p->AddPixelPCT(xs[n], ys[n], z, corners[n], us[n], vs[n]);
    m_Primitive->End();
}

void QdtCellFrame::Draw(QmxQuimbel*, QmxQuimbelSortManager*, int32_t passCode) {
    if (IsFailed() || !m_Ready || m_CellCount == 0) return;
    const uint32_t colour = m_Material->GetColor();
    // A parent is drawn before its children and earlier siblings before later ones. HitTest walks
    // the opposite way, so among overlapping cells the one drawn last wins.
    for (int32_t i = 0; i < m_CellCount; ++i) {
        const Cell& c = m_Cells[i];
        if (c.hidden) continue;
        const EscCellUnitCommon* table = UnitTable(c.record->kindCode);
        ForEachElement(table, c.record->index,
                       [&](const _qdtCellElement& e) { DrawElement(c, e, colour, passCode); });
    }
}

bool QdtCellFrame::Hits(const Cell& cell, float x, float y) {
    if (QmxCellUnitKindOf(cell.record->kindCode) != kUnitHit) return false;
    const auto* r = static_cast<const _qdtCellHitRect*>(
        m_Rects->GetElement(cell.record->kindCode, uint32_t(cell.record->index)));
    if (r == nullptr) return false;
    QmxVector p[4];
    // These corners go around the rectangle, as StrictlyInside needs, and not in the strip order
    // used for drawing.
    p[0] = Transform(cell.world, r->x0, r->y0, 0.0f);
    p[1] = Transform(cell.world, r->x1, r->y0, p[0].z);
    p[2] = Transform(cell.world, r->x1, r->y1, p[1].z);
    p[3] = Transform(cell.world, r->x0, r->y1, p[2].z);
    const QmxVector q{x, y, 0.0f, 1.0f};
    return StrictlyInside(q, p);
}

void QdtCellFrame::HitTest() {
    if (!TestsHits() || !m_Ready || m_Placement == 0) return;
    QmxMouse* mouse = QmxGetMouse(0);
    if (mouse == nullptr) return;
    QmxVector at{};
    mouse->GetPosition(&at);
    // With no button reported, the cell data of the last press stays. A press clears it first, so
    // one that hits no cell leaves 0.
    if (mouse->IsButtonRepeat(0) == 0 && mouse->IsButtonRepeat(1) == 0 && mouse->IsButtonRepeat(2) == 0) return;
    SetCellData(0, 0);
    // Reverse pre-order: later siblings first, and a cell's children before the cell.
    for (int32_t i = m_CellCount - 1; i >= 0; --i) {
        const Cell& c = m_Cells[i];
        if (c.hidden || !Hits(c, at.x, at.y)) continue;
        // The hit is stored as the arena offset of the cell's record, not as a cell index.
        SetCellData(int32_t(arena::OffsetOf(c.record)), 0);
        return;
    }
}

int32_t QdtCellFrame::GetPartWorldMatrix(QmxMatrix* dst, const QmxMatrix* src, int32_t index) {
    // Only placement state 1 means that the cell matrices are valid. When 0 is returned, dst is
    // untouched and the caller's earlier contents remain.
    if (dst == nullptr || m_Placement != 1 || index < 0 || index >= m_CellCount) return 0;
    const QmxMatrix& world = m_Cells[index].world;
    // Here dst is itself a factor, so the caller has to fill it first. With a separate src, dst is
    // replaced, and the product is formed in a copy to keep the stored cell matrix intact.
    if (src == nullptr || src == dst) {
        qmx::scene::PreMultiply(dst, &world);
    } else {
        QmxMatrix copy = world;
        qmx::scene::PreMultiply(&copy, src);
        *dst = copy;
    }
    return 1;
}

float QdtCellFrame::GetCameraDistanceSq(const QmxCameraRecord*) {
    // A node that failed before Build has no record and reports 0. Otherwise only depth counts,
    // and squaring drops its sign: -3 + 1 gives 4, the same as a depth of 2.
    if (m_Info == nullptr) return 0.0f;
    const float z = m_Info->z + GetWorldMatrix()->m[3][2];
    return z * z;
}
