/*
 * Builds a node's world matrix and answers camera questions from it. ComputeWorldMatrix starts
 * from the parent's matrix, or from one of the parent's parts, then multiplies in the anchor,
 * offset and list matrices. It reads the parent's m_WorldMatrix as it stands, so a parent has to
 * be computed before its children. The offset setters change only an input and show up at the next
 * ComputeWorldMatrix, while the distance and culling tests read the last result.
 */
#include <cstring>

#include "effect/core/qmx_buffer_heap.h"
#include "effect/core/qmx_camera.h"
#include "effect/core/qmx_env.h"
#include "effect/scene/qmx_quimbel.h"
#include "effect/scene/qmx_quimbel_anchor.h"
#include "effect/scene/qmx_quimbel_internal.h"
#include "scenegfx/math/ka_matrix_affine.h"

namespace qmx::scene {

void PreMultiply(QmxMatrix* m, const QmxMatrix* a) {
    MatrixPreMultiplyAffine(&m->m[0][0], &a->m[0][0]);
}

}  // namespace qmx::scene

namespace {

// The matrix comes from the buffer heap, so its owner releases it with BufferFree, not delete.
// Null means the allocation failed.
QmxMatrix* NewMatrixIdentity() {
    auto* m = static_cast<QmxMatrix*>(qmx::BufferAlloc(sizeof(QmxMatrix)));
    if (m != nullptr) qmx::scene::SetIdentity(m);
    return m;
}

QmxVector Translation(const QmxMatrix* m) {
    return {m->m[3][0], m->m[3][1], m->m[3][2], 0.0f};
}

}  // namespace

void QmxQuimbel::ComputeWorldMatrix() {
    if (m_WorldMatrix == nullptr) return;
    // A frozen node ignores its parent, anchor and offsets. If there is no frozen copy, because
    // its allocation failed, the world matrix simply keeps its last value.
    if ((m_Status & QMX_ST_FROZEN) != 0) {
        if (m_FrozenMatrix != nullptr) *m_WorldMatrix = *m_FrozenMatrix;
        return;
    }
    QmxMatrix* world = m_WorldMatrix;
    qmx::scene::SetIdentity(world);
    QmxQuimbel* mp = m_MatrixParent;
    if (m_Record != nullptr) {
        bool linked = false;
        // Mode 0 takes the whole parent matrix and mode 2 a part of the parent. With any other
        // mode the node stays at identity here and does not follow its parent.
        if (m_LinkMode == 0) {
            if (mp != nullptr && mp->m_WorldMatrix != nullptr) {
                *world = *mp->m_WorldMatrix;
                linked = true;
            }
        } else if (m_LinkMode == 2 && mp != nullptr) {
            if (mp->m_WorldMatrix != nullptr) *world = *mp->m_WorldMatrix;
            if (m_LinkPartIndex >= 0) {
                mp->GetPartWorldMatrix(world, world, m_LinkPartIndex);
            } else {
                mp->GetPartMatrix(world, world, m_Record->linkPartId);
            }
            linked = true;
        }
        // The parent's rotation is dropped before the local matrices go in, so theirs survives.
        if (linked && m_LinkTranslationOnly == 1) qmx::scene::KeepTranslationOnly(world);
    } else if (mp != nullptr && mp->m_WorldMatrix != nullptr) {
        *world = *mp->m_WorldMatrix;
    }
    if (m_Anchor != nullptr) qmx::scene::PreMultiply(world, m_Anchor->GetDeltaMatrix());
    if (m_OffsetMatrix != nullptr) qmx::scene::PreMultiply(world, m_OffsetMatrix);
    if (m_ListMatrix != nullptr) qmx::scene::PreMultiply(world, m_ListMatrix);
}

void QmxQuimbel::FreezeMatrix() {
    m_Status |= QMX_ST_FROZEN;
    if (m_FrozenMatrix == nullptr) m_FrozenMatrix = NewMatrixIdentity();
    if (m_FrozenMatrix != nullptr && m_WorldMatrix != nullptr) *m_FrozenMatrix = *m_WorldMatrix;
}

void QmxQuimbel::SetWorldMatrix(const QmxMatrix* matrix) {
    if (matrix != nullptr && m_WorldMatrix != nullptr) std::memcpy(m_WorldMatrix, matrix, sizeof(QmxMatrix));
}

void QmxQuimbel::SetOffsetTranslation(float x, float y, float z) {
    if (m_OffsetMatrix == nullptr) m_OffsetMatrix = NewMatrixIdentity();
    if (m_OffsetMatrix == nullptr) return;
    // The reset also discards any rotation or scale left by SetOffsetMatrix.
    qmx::scene::SetIdentity(m_OffsetMatrix);
    m_OffsetMatrix->m[3][0] = x;
    m_OffsetMatrix->m[3][1] = y;
    m_OffsetMatrix->m[3][2] = z;
}

void QmxQuimbel::SetOffsetMatrix(const QmxMatrix* matrix) {
    if (matrix == nullptr) return;
    if (m_OffsetMatrix == nullptr) m_OffsetMatrix = NewMatrixIdentity();
    if (m_OffsetMatrix != nullptr) *m_OffsetMatrix = *matrix;
}

void QmxQuimbel::SetOffsetById(int32_t key, int32_t index, float x, float y, float z) {
    // Covers this node, its later siblings and their descendants; -1 matches any key or index. A
    // dead node is passed over with its whole subtree, while a live one that does not match still
    // has its children searched.
    for (QmxQuimbel* n = this; n != nullptr; n = n->m_NextSibling) {
        if (!n->IsLive()) continue;
        if (n->m_Record != nullptr && (key == -1 || n->m_Record->dataId == key) &&
            (index == -1 || n->m_Index == index)) {
            n->SetOffsetTranslation(x, y, z);
        }
        if (n->m_FirstChild != nullptr) n->m_FirstChild->SetOffsetById(key, index, x, y, z);
    }
}

float QmxQuimbel::GetCameraDistanceSq(const QmxCameraRecord* camera) {
    // A squared distance cannot be negative, so -1 marks a missing matrix or camera.
    if (m_WorldMatrix == nullptr || camera == nullptr) return -1.0f;
    QmxVector position;
    camera->GetPosition(&position);
    QmxVector d = qmx::Sub(Translation(m_WorldMatrix), position);
    return qmx::LengthSq(d);
}

float QmxQuimbel::GetCameraDepthSq(const QmxCameraRecord* camera) {
    if (m_WorldMatrix == nullptr || camera == nullptr) return -1.0f;
    QmxVector position;
    QmxVector direction;
    camera->GetPosition(&position);
    camera->GetDirection(&direction, 1);
    float along = qmx::Dot(qmx::Sub(Translation(m_WorldMatrix), position), direction);
    // Squaring drops the sign: projections of -5 and 5 both give 25.
    return along * along;
}

int32_t QmxQuimbel::IsCulled(float radius) {
    if (m_WorldMatrix == nullptr || g_QmxEnv == nullptr) return 0;
    QmxVector point = Translation(m_WorldMatrix);
    return g_QmxEnv->WorldToScreen(&point, radius, nullptr, nullptr) == 0 ? 1 : 0;
}

namespace {

float CameraDistance(const QmxMatrix* world) {
    if (world == nullptr || g_QmxEnv == nullptr || g_QmxEnv->GetCamera() == nullptr) return -1.0f;
    QmxVector position;
    g_QmxEnv->GetCamera()->GetPosition(&position);
    return std::sqrt(qmx::LengthSq(qmx::Sub(Translation(world), position)));
}

}  // namespace

int32_t QmxQuimbel::IsFartherThan(float limit) {
    // Written as a negation so that NaN is refused along with zero and negative limits. With limit
    // 10, distance 12 is farther, 8 is nearer, and exactly 10 is neither.
    if (!(limit > 0.0f)) return 0;
    float distance = CameraDistance(m_WorldMatrix);
    return distance >= 0.0f && limit < distance ? 1 : 0;
}

int32_t QmxQuimbel::IsNearerThan(float limit) {
    if (!(limit > 0.0f)) return 0;
    float distance = CameraDistance(m_WorldMatrix);
    return distance >= 0.0f && limit > distance ? 1 : 0;
}
