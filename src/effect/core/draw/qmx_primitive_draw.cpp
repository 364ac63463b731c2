// The drawing steps static and dynamic primitives share: render state, stage textures,
// lighting, and the graphics library's immediate-primitive set-up and draw.
#include <cstring>

#include "effect/core/draw/qm_texture_list.h"
#include "effect/core/draw/qmx_primitive.h"
#include "effect/core/qmx_env.h"
#include "effect/scene/qmx_texture_state.h"
#include "xw/device/xw_state_cache.h"
#include "xw/device/xw_projection.h"
#include "xw/fog/xw_fog.h"
#include "xw/math/xw_matrix.h"
#include "xw/prim/xw_prim.h"
#include "xw/shader/xw_shader_uniforms.h"
#include "xw/transform/xw_transform.h"

namespace {

// The library path draws with its own primitive values: 0 triangle list, 1 strip, 2 line list,
// 3 line strip, 4 point list. Fans and the quad-triangle kind stay triangle lists.
int32_t LibraryPrimitiveOfKind(uint32_t kind) {
    // Only the low byte selects the primitive, matching the 8-bit kind the primitives store.
    switch (kind & 0xFF) {
        case QMX_KIND_TRIANGLE_STRIP: return 1;
        case QMX_KIND_LINE_STRIP: return 3;
        case QMX_KIND_LINE_LIST: return 2;
        case QMX_KIND_POINT_LIST: return 4;
        default: return 0;
    }
}

XwMatrix UvOffsetMatrix(float u, float v) {
    XwMatrix m;
    xwMatrixIdentity(&m);
    // The offset sits in elements 8 and 9 of an identity matrix, so an offset of (0, 0) leaves
    // plain identity.
    m.m[8] = u;
    m.m[9] = v;
    m.m[10] = 1.0f;
    m.m[11] = 0.0f;
    return m;
}

XwMatrix PrimitiveXwOf(const D3DXMATRIX& m) {
    XwMatrix out;
    // The elements are copied in storage order without transposing, which relies on both matrix
    // types having the same layout.
    std::memcpy(out.m, &m, sizeof out.m);
    return out;
}

}  // namespace

namespace qmxdraw {

bool IsUsableList(const QmTextureList* list) {
    return list != nullptr && list->IsUsable();
}

void ApplyRenderState(QmxDirectXDevice* device, const QmxPrimitiveRenderState& state) {
    // Every value is sent each time, so nothing set by an earlier primitive carries over. The
    // spare value is not sent.
    device->SetBlendMode(state.blendMode);
    device->SetDepthWrite(state.depthWrite);
    device->SetDepthTest(state.depthTest);
    device->SetDepthFunc(state.depthFunc);
    device->SetAlphaTest(state.alphaTest);
    device->SetSeparateAlphaBlend(state.separateEnable, state.separateSource, state.separateDestination,
                                  state.separateOperation);
}

void BindStageTextures(const QmxPrimitiveRenderState& state, bool externalFallback) {
    for (uint32_t stage = 0; stage < 3; ++stage) {
        QmTextureList* list = state.stageLists[stage];
        const QmxTextureState* textureState = state.stageStates[stage];
        // A usable list wins over the external texture, and its texture state may be null when
        // passed on.
        if (IsUsableList(list)) {
            list->BindToStage(textureState, stage);
        } else if (externalFallback && textureState != nullptr && textureState->m_Values[QMX_TS_SOURCE] != 0) {
            // An empty list still binds the external texture the state names.
            QmTextureList empty;
            empty.BindToStage(textureState, stage);
        } else {
            // Clearing the stage keeps a texture bound by an earlier primitive from showing up in
            // this one.
            xwSetTexture(stage, nullptr);
        }
    }
}

void ApplyLighting(QmxDirectXDevice* device, uint32_t format, uint32_t drawFlags, const QmxMaterial& material) {
    // Formats 3 and 4 carry normals and are lit regardless of flags. Format 1 with flag 4 is lit
    // too, while format 1 with only the screen flag 2 is not. The other branch switches lighting
    // off explicitly because the previous draw may have left it on.
    if (format == 3 || format == 4 || (drawFlags & (QMX_DRAW_EMISSIVE | QMX_DRAW_SPECULAR)) != 0) {
        device->SetLighting(1);
        device->ApplyMaterial(&material);
    } else {
        device->SetLighting(0);
    }
}

int32_t SetupLibrary(uint32_t format, const QmxPrimitiveRenderState& state) {
    // These defaults serve formats 1 and 2: vertex kind 4, textured and unlit. Format 0 has no
    // texture coordinates and becomes kind 2; formats 3 and 4 become kind 5.
    int32_t kind = 4, textured = 1, lit = 0;
    if (format == 0) {
        kind = 2;
        textured = 0;
    } else if (format == 3 || format == 4) {
        kind = 5;
        lit = 1;
    }
    xwPrimSetVertexKind(kind);
    xwPrimApplyAlphaTest();
    // The stage matrices are replaced only around the shader selection and put back before
    // returning. The copies are filled only when textured, so the restore at the end must keep the
    // same condition or it would write uninitialised matrices.
    XwMatrix kept[3];
    if (textured) {
        for (int32_t stage = 0; stage < 3; ++stage) {
            kept[stage] = xwGetTextureMatrices()[stage];
            const QmxTextureState* ts = state.stageStates[stage];
            XwMatrix m;
            if (IsUsableList(state.stageLists[stage]) && ts != nullptr) {
                m = UvOffsetMatrix(ts->m_Floats[0], ts->m_Floats[1]);
            } else {
                // Identity stops a matrix left by other drawing from shifting this stage. A stage
                // that shows only an external texture also comes here, so its state's offset is
                // not applied.
                xwMatrixIdentity(&m);
            }
            xwSetTextureMatrix(stage, &m);
        }
    }
    const int32_t fog = xwGetFogEnable();
    // Fog follows the environment for this selection only and counts as off when there is none;
    // the caller's setting returns right after.
    xwSetFogEnable(g_QmxEnv != nullptr ? g_QmxEnv->GetFogEnabled() : 0);
    // The selector's fifth switch is where the separate-alpha flag goes.
    xwPrimSelectShader(kind, textured, lit, 0, state.separateEnable != 0 ? 1 : 0);
    xwSetFogEnable(fog);
    if (textured)
        for (int32_t stage = 0; stage < 3; ++stage) xwSetTextureMatrix(stage, &kept[stage]);
    return kind;
}

void DrawLibrary(const D3DXMATRIX* world, uint32_t kind, const QmxVertexBatch& batch, uint32_t first, uint32_t count) {
    xwSetViewMatrix(nullptr);
    XwMatrix worldMatrix;
    if (world != nullptr) {
        worldMatrix = PrimitiveXwOf(*world);
    } else {
        xwMatrixIdentity(&worldMatrix);
    }
    XwMatrix top;
    if (g_QmxEnv != nullptr && g_QmxEnv->GetMatrixTop() != nullptr) {
        std::memcpy(top.m, g_QmxEnv->GetMatrixTop(), sizeof top.m);
    } else {
        xwMatrixIdentity(&top);
    }
    XwMatrix model;
    // A vertex goes through the world matrix first and the stack top second. If world moves x by 5
    // and the top scales by 2, a vertex at x = 1 ends at 12, not 7.
    xwMatrixMultiply(&model, &top, &worldMatrix);
    xwSetModelMatrix(&model);
    // The view and model matrices are already set by now, so an empty draw still changes them.
    if (batch.data == nullptr || count == 0) return;
    // The start is a byte offset: first 20 with a stride of 36 begins 720 bytes in. Nothing here
    // checks the range against the capacity, so the caller must clip it, as QmxPrimitive::Draw
    // does.
    xwPrimDrawVertexType(LibraryPrimitiveOfKind(kind),
                         static_cast<const uint8_t*>(batch.data) + size_t(first) * batch.stride,
                         static_cast<int32_t>(count));
}

// The current projection is copied by value before the new one is set, since a kept pointer could
// show the replacement. The device must not be null.
LibraryScreenProjection::LibraryScreenProjection(const QmxDirectXDevice* device)
    : m_Saved(*xwGetProjection()), m_SavedKind(xwGetProjectionKind()) {
    const XwMatrix screen = PrimitiveXwOf(*device->GetScreenMatrix());
    xwSetProjection(&screen, 1);
}

LibraryScreenProjection::~LibraryScreenProjection() {
    // Matrix and kind go back together, so nested instances must end in reverse order of creation,
    // as block scope ensures.
    xwSetProjection(&m_Saved, m_SavedKind);
}

}  // namespace qmxdraw
