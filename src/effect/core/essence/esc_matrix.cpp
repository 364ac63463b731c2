/*
 * Gives a node geometry it can alter or apply: a matrix that starts as the identity, a working
 * copy of a vertex list, and placement rows. Vertex edits go to the copy, while the stored list
 * stays the source that blending and UV offsets start from. The placement side copies nothing and
 * checks its list against the data when rows are read, not at construction.
 */
#include "effect/core/essence/esc_matrix.h"

#include <cstring>

#include "effect/core/qmx_heap.h"
#include "effect/core/qmx_material.h"
#include "scenegfx/math/ka_matrix_pre.h"
#include "xw/math/xw_math_types.h"

namespace {

constexpr float kEscIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

}  // namespace

EscMatrix::EscMatrix(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record) : QmxEssence(control, record) {
    SetTag(ESC_TAG_MATRIX);
    std::memcpy(m_Matrix, kEscIdentity, sizeof(m_Matrix));
}

void EscMatrix::SetMatrix(const float* matrix) {
    // Sixteen floats are read, and the source must not overlap `m_Matrix`.
    std::memcpy(m_Matrix, matrix, sizeof(m_Matrix));
}

void QmxSetVertexPosition(EscVertexRecord* vertex, float x, float y, float z) {
    vertex->x = x;
    vertex->y = y;
    vertex->z = z;
}

EscVertex::EscVertex(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record) : QmxEssence(control, record) {
    SetTag(ESC_TAG_VERTEX);
    EscVertexList* list = Block<EscVertexList>();
    // The count is widened before the multiplication so that it cannot wrap: 4 vertices give 96
    // bytes. A missing list or a count of 0 or less gives 0, which fails the essence below.
    const uint64_t bytes = list == nullptr || list->count <= 0 ? 0 : uint64_t(list->count) * sizeof(EscVertexRecord);
    if (bytes == 0 || !HoldsData(list->first.offset, bytes)) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    m_Copy = static_cast<EscVertexRecord*>(QmxWorkAlloc(static_cast<uint32_t>(bytes), 4, __FILE__, __LINE__));
    if (m_Copy == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    m_List = list;
    std::memcpy(m_Copy, list->first.get(), bytes);
    const float first[3] = {m_Copy[0].x, m_Copy[0].y, m_Copy[0].z};
    // The box starts as the first vertex, so minimum and maximum are both real positions from the
    // outset. Elements 3 and 7 are padding and stay 0.
    for (int i = 0; i < 3; ++i) m_Bounds[i] = m_Bounds[4 + i] = first[i];
    for (int32_t v = 1; v < list->count; ++v) {
        const float xyz[3] = {m_Copy[v].x, m_Copy[v].y, m_Copy[v].z};
        Widen(xyz);
    }
}

EscVertex::~EscVertex() {
    if (m_Copy != nullptr) QmxWorkFree(m_Copy, __FILE__, __LINE__);
}

void EscVertex::Widen(const float* xyz) {
    for (int i = 0; i < 3; ++i) {
        // One value cannot pass both ends because minimum never exceeds maximum, so the second
        // test is needed only when the first fails.
        if (xyz[i] < m_Bounds[i]) {
            m_Bounds[i] = xyz[i];
        } else if (xyz[i] > m_Bounds[4 + i]) {
            m_Bounds[4 + i] = xyz[i];
        }
    }
}

void EscVertex::SetPosition(uint32_t index, const float* xyz) {
    if (IsFailed() || index >= GetCount()) return;
    QmxSetVertexPosition(&m_Copy[index], xyz[0], xyz[1], xyz[2]);
    // The box only grows: moving a vertex inwards leaves the old extent in place, as the other
    // vertices are not scanned again.
    Widen(xyz);
}

void EscVertex::BlendColors(uint32_t color, int32_t mode) {
    if (IsFailed()) return;
    const EscVertexRecord* stored = m_List->first.get();
    // Only the colour word is rewritten, so positions set through `SetPosition` and shifted UVs
    // survive.
    for (uint32_t v = 0; v < GetCount(); ++v) m_Copy[v].color = QmxBlendColor(stored[v].color, color, mode);
}

void EscVertex::OffsetUV(float du, float dv) {
    if (IsFailed()) return;
    const EscVertexRecord* stored = m_List->first.get();
    for (uint32_t v = 0; v < GetCount(); ++v) {
        m_Copy[v].u = stored[v].u + du;
        m_Copy[v].v = stored[v].v + dv;
    }
}

uint32_t EscVertex::GetCount() const {
    return IsFailed() ? 0 : static_cast<uint32_t>(m_List->count);
}

EscVertexRecord* EscVertex::GetVertex(uint32_t index) {
    return index < GetCount() ? &m_Copy[index] : nullptr;
}

EscPlacement::EscPlacement(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record)
    : QmxEssence(control, record) {
    SetTag(ESC_TAG_PLACEMENT);
    m_List = Block<EscPlacementList>();
    if (m_List == nullptr) AddFlags(QMX_FLAG_FAILED);
}

int32_t EscPlacementAngle(float degrees) {
    // 725 degrees holds two whole turns, leaving 5, which becomes 910 below; 90 becomes 16384.
    // Exactly 360 and negative angles are not reduced.
    if (degrees > 360.0f) degrees -= 360.0f * static_cast<float>(xwmath::TruncToInt32(degrees) / 360);
    return xwmath::TruncToInt32(degrees * 182.04445f);
}

void EscPlacement::ApplyPlacement(uint32_t index, float* m) const {
    // The index is compared with the count first, so `index + 1u` cannot wrap. The data has to
    // reach only to the end of the requested record, whereas `HoldsRows` wants the whole list.
    const bool inRange = m_List != nullptr && m_List->count > 0 && index < static_cast<uint32_t>(m_List->count) &&
                         HoldsData(m_List->first.offset, uint64_t{index + 1u} * sizeof(EscPlacementRecord));
    if (!inRange) {
        // The fallback overwrites the caller's matrix, so a transform already in it is lost.
        std::memcpy(m, kEscIdentity, sizeof(kEscIdentity));
        return;
    }
    const EscPlacementRecord& p = m_List->first.get()[index];
    // Each call multiplies from the left, so the last one, the scale, acts first on a row vector.
    // Changing the order would make the scale stretch the translation.
    MatrixPreTranslate(m, p.position);
    MatrixPreRotateXYZ(m, EscPlacementAngle(p.rotation[0]), EscPlacementAngle(p.rotation[1]),
                       EscPlacementAngle(p.rotation[2]));
    MatrixPreScale(m, p.scale);
}

int32_t EscPlacement::GetRowCount() const {
    return m_List != nullptr ? m_List->count : 0;
}

bool EscPlacement::HoldsRows() const {
    if (m_List == nullptr || m_List->count < 0) return false;
    // An empty list is accepted without looking at its offset.
    return m_List->count == 0 || HoldsData(m_List->first.offset, uint64_t(m_List->count) * sizeof(EscPlacementRecord));
}

float EscPlacement::GetRowValue(uint32_t row, uint32_t column) const {
    constexpr uint32_t kColumns = sizeof(EscPlacementRecord) / sizeof(float);
    if (column >= kColumns || !HoldsRows() || row >= static_cast<uint32_t>(m_List->count)) return 0.0f;
    float value = 0.0f;
    // Addressed by bytes because columns 9 to 12 lie in a byte array. Row 2, column 7 is 2 * 52 +
    // 28 = 132 bytes past the first record, the y scale.
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(&m_List->first.get()[row]) + column * sizeof(float),
                sizeof(float));
    return value;
}
