/*
 * Redirects the drawing between Draw and DrawPost into an off-screen target that the node creates
 * and owns. The two calls must come as a pair, and the failed flag keeps them matched when a step
 * goes wrong.
 */
#include "effect/scene/qdt_render_texture.h"

#include "effect/core/draw/qmx_render_target.h"
#include "effect/scene/qdt_group.h"
#include "framework/base/vo_debug.h"

QdtRenderTexture::QdtRenderTexture(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                                   const QmxMakeParams* parameters)
    : QmxQuimbel(parent, control, record, parameters) {
    // DrawPost has to run for this node, because it ends what Draw began.
    SetStatus(GetStatus() & ~QMX_ST_NO_DRAW_POST);
    m_Info = reinterpret_cast<const _qdtRenderTextureInfo*>(QmxQdtTypeRecord(this, sizeof(_qdtRenderTextureInfo)));
    if (m_Info == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    // Sizes are texel counts: a negative one would reach the device as a huge unsigned size.
    if (m_Info->width <= 0 || m_Info->height <= 0) {
        VoPrintWarning("QdtRenderTexture: target %d of %d x %d texels refused", m_Info->targetId, m_Info->width,
                       m_Info->height);
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    m_Target = new QmxRenderTarget(m_Info->targetId, m_Info->width, m_Info->height);
    // A target that failed is kept, and the destructor deletes it.
    if (m_Target == nullptr || m_Target->IsFailed()) AddFlags(QMX_FLAG_FAILED);
}

QdtRenderTexture::~QdtRenderTexture() {
    delete m_Target;
}

// A node that failed is still returned, so the caller has to check its flag.
QmxQuimbel* QdtRenderTexture::Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                                     const void* parameters) {
    return new QdtRenderTexture(parent, control, static_cast<const QmxNodeRecord*>(record),
                                static_cast<const QmxMakeParams*>(parameters));
}

void QdtRenderTexture::Draw(QmxQuimbel*, QmxQuimbelSortManager*, int32_t) {
    if (IsFailed()) return;
    // Marking the node failed makes the following DrawPost return early, so End is not called for
    // a target that did not begin.
    if (m_Target->Begin() == 0) AddFlags(QMX_FLAG_FAILED);
}

void QdtRenderTexture::DrawPost(QmxQuimbel*, QmxQuimbelSortManager*, int32_t) {
    if (IsFailed()) return;
    if (m_Target->End() == 0) AddFlags(QMX_FLAG_FAILED);
}
