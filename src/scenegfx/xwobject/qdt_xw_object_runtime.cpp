// The per-frame side of the model-object node: handing the effect state to its drawable, the
// draw with its copies and debug depth controls, and the model's parts as matrix parents.
#include "effect/core/draw/esc_texture.h"
#include "effect/core/draw/qmx_debug_text_services.h"
#include "effect/core/draw/qmx_directx_device.h"
#include "effect/core/essence/esc_material.h"
#include "effect/core/input/qmx_input.h"
#include "effect/core/input/qmx_input_backend.h"
#include "effect/core/model/esc_motion.h"
#include "effect/core/model/qm_motion.h"
#include "effect/core/model/qm_object_g20.h"
#include "effect/core/qmx_env.h"
#include "scenegfx/math/ka_matrix_pre.h"
#include "scenegfx/xwobject/qdt_xw_object.h"

#include <cstring>

namespace {

constexpr int32_t kKeyOffsetUp = 57;
constexpr int32_t kKeyOffsetDown = 58;
constexpr int32_t kKeyScaleDown = 59;
constexpr int32_t kKeyScaleUp = 60;
// The change made by one key trigger: ten triggers of the same key move a value by about 0.001.
constexpr float kDepthStep = 1e-4f;

bool DrawsCopies(int32_t copyMode) {
    return copyMode == 1 || copyMode == 2;
}

// Answers 0 so that the matrix getters can return the call directly; a null target is tolerated.
int32_t Identity(QmxMatrix* out) {
    if (out != nullptr) MatrixSetIdentity(&out->m[0][0]);
    return 0;
}

}  // namespace

void QdtXWObject::Update(QmxQuimbel*) {
    ComputeWorldMatrix();
    ApplyMomentums();
    // The world matrix and momentums are handled before this test, so they are brought up to date
    // for a failed node too.
    if (IsFailed() || m_Object == nullptr) return;

    // The motion is fetched again each frame, so a change of motion in the essence reaches the
    // drawable together with its frame.
    m_Object->SetMotion(static_cast<QmMotion*>(m_Motion->GetMotion()));
    m_Object->SetMotionFrame(m_Motion->GetFrame());
    m_Object->SetMorphFrame(m_MorphMotion->GetFrame());
    if (m_MaterialMotion != nullptr) m_Object->SetMaterialFrame(m_MaterialMotion->GetFrame());

    if (m_Material->IsChanged()) m_Object->SetColourOverride(1, m_Material->GetColor());

    if (m_TextureEssence->GetOffsetCount() > 0) {
        const uint32_t slots = uint32_t(m_Object->GetValueCount());
        // The loop is bounded by both counts, since the drawable's slots and the essence's offsets
        // are sized separately. Slots beyond the shorter count keep their values.
        for (uint32_t i = 0; i < slots && i < m_TextureEssence->GetOffsetCount(); ++i) {
            const float* pair = m_TextureEssence->GetItemOffset(i);
            m_Object->GetValuesA()[i] = pair[0];
            // The second float is copied as raw bits, without a numeric conversion to the element
            // type of the target array.
            std::memcpy(&m_Object->GetValuesB()[i], &pair[1], sizeof(float));
        }
        m_Object->SetPerTextureValues(1);
    }

    if (m_Params->copyMode != 0) {
        const auto* motion = static_cast<QmMotion*>(m_Motion->GetMotion());
        // xwMultiObject::Update ignores the motion argument, as each copy picks its own from the
        // motion table; the time scale becomes the frame step. For a mode other than 1 or 2 the
        // set was never given a model, and the call returns at once.
        m_Multi.Update(motion != nullptr ? motion->GetMotion() : nullptr, GetTimeScale());
    }
}

void QdtXWObject::DebugDepthControls() {
    float scale = m_Object->GetShadowScale();
    float offset = m_Object->GetShadowBias();
    // The input back end may never have been started: no keyboard, the values are still shown.
    if (const QmxKeyboard* keyboard = QmxGetKeyboard(0); keyboard != nullptr) {
        if (keyboard->IsKeyTriggered(kKeyOffsetUp)) offset += kDepthStep;
        if (keyboard->IsKeyTriggered(kKeyOffsetDown)) offset -= kDepthStep;
        if (keyboard->IsKeyTriggered(kKeyScaleUp)) scale += kDepthStep;
        if (keyboard->IsKeyTriggered(kKeyScaleDown)) scale -= kDepthStep;
    }
    QmxDebugSetFontSize(16.0f, 16.0f);
    // The values are printed after the key steps and stored below, and Draw calls this before
    // drawing, so the numbers on screen belong to the same frame's draw.
    QmxDebugPrint(10, 10, "DEPTH_OFFSET(D<->U):%f", double(offset));
    QmxDebugPrint(10, 11, "DEPTH_SCALE (L<->R):%f", double(scale));
    m_Object->SetShadowScale(scale);
    m_Object->SetShadowBias(offset);
}

void QdtXWObject::Draw(QmxQuimbel*, QmxQuimbelSortManager*, int32_t passType) {
    if (IsFailed() || m_Object == nullptr) return;
    if (IsDebugEnabled()) DebugDepthControls();
    if (QmxDirectXDevice* device = QmxGetDirectXDevice(); device != nullptr) device->SuspendEffect();
    // In mode 2 the drawable's Draw still runs, only with its meshes skipped, and its pass flags
    // are read afterwards for the copies.
    if (m_Params->copyMode == 2) m_Object->SetSkipMeshes(1);
    m_Object->Draw(nullptr, GetWorldMatrix(), passType);
    if (!DrawsCopies(m_Params->copyMode)) return;
    QmxMatrix identity;
    MatrixSetIdentity(&identity.m[0][0]);
    // The view matrix becomes the copies' parent matrix, or the identity when the world flag is
    // set or there is no environment. The node's world matrix goes in separately, because each
    // copy's order flag decides on which side of its own transform it applies.
    const QmxMatrix* view = m_Params->worldFlag < 1 && g_QmxEnv != nullptr ? g_QmxEnv->GetViewMatrix() : &identity;
    m_Multi.Draw(reinterpret_cast<const XwMatrix*>(view), reinterpret_cast<const XwMatrix*>(GetWorldMatrix()),
                 uint8_t(passType), m_Object->GetPassFlags(), m_Object->GetPassFlags2());
}

int32_t QdtXWObject::GetPartMatrix(QmxMatrix* out, const QmxMatrix* in, int32_t partId) {
    if (IsFailed() || m_Object == nullptr) return Identity(out);
    // Without an input matrix the part's local matrix is asked for instead of a combined one.
    return in != nullptr ? m_Object->GetNodeMatrixA(out, in, partId) : m_Object->GetNodeLocalA(out, partId);
}

int32_t QdtXWObject::GetPartWorldMatrix(QmxMatrix* out, const QmxMatrix* in, int32_t partIndex) {
    if (IsFailed() || m_Object == nullptr) return Identity(out);
    return in != nullptr ? m_Object->GetNodeWorldMatrix(out, in, partIndex) : m_Object->CalcNodeMatrix(out, partIndex);
}
