/*
 * Turns a queued entry into what the sort manager and the drawing callback work with: sort values,
 * node state and a view-space matrix. The matrices are a pair at m_MatrixSlot, world first and
 * view-space second, so ComputeViewMatrix has to run before GetCameraDepthSq reads the second. An
 * entry without a slot gets distance and depth 0 and no matrix.
 */
#include "scenegfx/env/ka_qmx_env_entry.h"

#include <cstring>

#include "effect/core/qmx_camera.h"
#include "effect/core/qmx_geometry.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/draw/ka_model_draw_bounds.h"
#include "scenegfx/env/ka_entry_billboard.h"
#include "xw/math/xw_matrix.h"

void KaQmxEnvEntry::Draw(QmxQuimbel*, QmxQuimbelSortManager*, int32_t pass) { DrawEntry(pass); }

int32_t KaQmxEnvEntry::DrawEntry(int32_t pass) {
    return m_Callback != nullptr ? m_Callback(this, KaGetDrawingEnv(), pass) : 0;
}

float KaQmxEnvEntry::GetCameraDistanceSq(const QmxCameraRecord* camera) {
    if (camera == nullptr || m_MatrixSlot == nullptr) return 0.0f;
    const float* t = &m_MatrixSlot->m[12];
    const QmxVector at = {t[0], t[1], t[2], 1.0f};
    return QmxDistance(&camera->m_Position, &at);
}

// Kinds 1 to 3 sort by their model's bounds, other kinds and models without bounds by the matrix
// translation. With z = -10 and radius 2, kind 1 gives 10, kind 2 gives 8 and kind 3 gives 12.
float KaQmxEnvEntry::GetCameraDepthSq(const QmxCameraRecord*) {
    const KaMatrix* view = GetViewMatrix();
    if (view == nullptr) return 0.0f;
    if (m_Kind >= 1 && m_Kind <= 3) {
        float radius = 0.0f;
        float z = 0.0f;
        if (KaEntryModelBoundsDepth(m_Data, view, &z, &radius)) {
            const float o = m_Kind == 1 ? 0.0f : (m_Kind == 2 ? -radius : radius);
            return o - z;
        }
    }
    return -view->m[14];
}

void KaQmxEnvEntry::ComputeViewMatrix(const KaMatrix* view) {
    if (m_MatrixSlot == nullptr) return;
    const KaMatrix* w = GetWorldMatrix();
    KaMatrix* r = GetViewMatrix();
    const uint32_t f = m_Flags & KA_ENTRY_MATRIX_MODES;
    const auto* xv = reinterpret_cast<const XwMatrix*>(view);
    const auto* xw = reinterpret_cast<const XwMatrix*>(w);
    // Screen space wins over the other modes: the world matrix is taken as it is and view is not
    // used.
    if (f & KA_ENTRY_SCREEN_SPACE) {
        *r = *w;
        return;
    }
    xwMatrixMultiply(reinterpret_cast<XwMatrix*>(r), xv, xw);
    if (f == 0) return;
    // Billboarding applies only when no bit of 0x0F00 is set: flags 0x1100 keep the world
    // translation and ignore the X billboard bit.
    if ((f & 0x0F00u) == 0) {
        if (f & KA_ENTRY_BILLBOARD_X) KaEntryBillboard(r, KA_ENTRY_BILLBOARD_X);
        if (f & KA_ENTRY_BILLBOARD_Y) KaEntryBillboard(r, KA_ENTRY_BILLBOARD_Y);
        if (f & KA_ENTRY_BILLBOARD_Z) KaEntryBillboard(r, KA_ENTRY_BILLBOARD_Z);
        return;
    }
    if (f & KA_ENTRY_KEEP_TRANSLATION) std::memcpy(&r->m[12], &w->m[12], 4 * sizeof(float));
    if (f & KA_ENTRY_KEEP_ROTATION) std::memcpy(&r->m[0], &w->m[0], 12 * sizeof(float));
}

void KaQmxEnvEntry::ResetNodeDrawState() {
    SetPassMask(QMX_PASS_SPLIT);
    SetTranslucentWord(0);
    SetStatus(GetStatus() & ~(QMX_ST_DEAD | QMX_ST_NO_DRAW | QMX_ST_CULLED_DRAW | QMX_ST_SKIP_DRAW_ONCE));
    SetWorldMatrixStorage(reinterpret_cast<QmxMatrix*>(m_MatrixSlot));
}
