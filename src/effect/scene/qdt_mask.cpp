/*
 * Brackets a subtree's drawing with a mask. The constructor reads the four corners from the type
 * record and gives them to the mask object with full texture coordinates. Update replaces those
 * coordinates when the texture's values change. Draw calls Begin and DrawPost calls End, so both
 * must reach the same mask object.
 */
#include "effect/scene/qdt_mask.h"

#include "effect/core/draw/esc_texture.h"
#include "effect/core/draw/qmx_debug_draw.h"
#include "effect/core/qmx_buffer_heap.h"
#include "effect/scene/qdt_group.h"
#include "effect/scene/qmx_quimbel_internal.h"

namespace {
// Texture coordinates of corners 0 to 3: left top, left bottom, right top, right bottom.
constexpr float kMaskCornerUv[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
}  // namespace

QdtMask::QdtMask(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                 const QmxMakeParams* parameters)
    : QmxQuimbel(parent, control, record, parameters) {
    // Begin is matched by End in DrawPost, so the bit that holds back that pass is cleared.
    SetStatus(GetStatus() & ~QMX_ST_NO_DRAW_POST);
    m_Info = reinterpret_cast<const QmxQdtMaskInfo*>(QmxQdtTypeRecord(this, sizeof(QmxQdtMaskInfo)));
    auto* world = static_cast<QmxMatrix*>(qmx::BufferAlloc(sizeof(QmxMatrix)));
    m_Mask = new QmxMask();
    // The matrix is freed here because the node does not hold it yet; a mask that was created
    // stays in m_Mask for the destructor.
    if (m_Info == nullptr || world == nullptr || m_Mask == nullptr) {
        qmx::BufferFree(world);
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    qmx::scene::SetIdentity(world);
    SetWorldMatrixStorage(world);
    SetRecordCorners();
    // The texture is optional: without one, Update leaves the corners alone and Draw passes null
    // item data.
    m_Texture = static_cast<EscTexture*>(FindEssence(QMX_ESSENCE_TEXTURE, 0));
}

QdtMask::~QdtMask() {
    qmx::BufferFree(GetWorldMatrix());
    SetWorldMatrixStorage(nullptr);
    delete m_Mask;
}

QmxQuimbel* QdtMask::Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                            const void* parameters) {
    return new QdtMask(parent, control, static_cast<const QmxNodeRecord*>(record),
                       static_cast<const QmxMakeParams*>(parameters));
}

void QdtMask::SetRecordCorners() {
    // ReplaceMask may put a null mask in place, and a failed node may have no record.
    if (m_Mask == nullptr || m_Info == nullptr) return;
    for (int32_t n = 0; n < 4; ++n) {
        m_Mask->SetCorner(n, m_Info->corners[n][0], m_Info->corners[n][1], kMaskCornerUv[n][0], kMaskCornerUv[n][1]);
    }
}

// The old mask is deleted first, so the argument must be a different object. The new one starts
// with full texture coordinates until an Update finds the texture changed.
void QdtMask::ReplaceMask(QmxMaskBase* mask) {
    delete m_Mask;
    m_Mask = mask;
    SetRecordCorners();
}

void QdtMask::Update(QmxQuimbel*) {
    ComputeWorldMatrix();
    ApplyMomentums();
    // The change flag belongs to the texture's animators; it is left set.
    if (m_Texture == nullptr || m_Texture->IsChanged() == 0 || m_Mask == nullptr) return;
    const float* r = m_Texture->m_Values;  // left u, top v, right u, bottom v
    // A rectangle of {0.25, 0, 0.5, 1} gives corners 0 to 3 the pairs (0.25, 0), (0.25, 1), (0.5,
    // 0) and (0.5, 1). m_Info needs no test, since the texture is looked up only after the record
    // was found.
    const float uv[4][2] = {{r[0], r[1]}, {r[0], r[3]}, {r[2], r[1]}, {r[2], r[3]}};
    for (int32_t n = 0; n < 4; ++n) m_Mask->SetCorner(n, m_Info->corners[n][0], m_Info->corners[n][1], uv[n][0], uv[n][1]);
}

void QdtMask::Draw(QmxQuimbel*, QmxQuimbelSortManager*, int32_t) {
    if (m_Info == nullptr || m_Mask == nullptr) return;
    if (GetRecord() != nullptr && (GetRecord()->flags & QMX_NODE_FLAG_DEBUG) != 0) {
        // The rectangle takes corner 3 in the width and height places, as the data expects.
        QmxDrawRect2D(m_Info->corners[0][0], m_Info->corners[0][1], m_Info->corners[3][0], m_Info->corners[3][1],
                      QMX_MASK_DEBUG_COLOUR, static_cast<const QmTextureList*>(nullptr), -1.0f);
    }
    m_Mask->Begin(GetWorldMatrix(), m_Texture != nullptr ? m_Texture->GetItemData(-1) : nullptr);
}

void QdtMask::DrawPost(QmxQuimbel*, QmxQuimbelSortManager*, int32_t) {
    if (m_Mask != nullptr) m_Mask->End();
}
