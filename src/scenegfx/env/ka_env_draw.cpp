// Drawing an environment: projection from its camera and screen, the entries handed to the
// effect runtime's sort manager, the clear and the two passes over the 32 layers.
#include <cstring>

#include "effect/core/qmx_camera.h"
#include "effect/core/qmx_env.h"
#include "effect/scene/qmx_draw_services.h"
#include "effect/scene/qmx_quimbel_server.h"
#include "effect/scene/qmx_quimbel_sort_manager.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/env/ka_layer_draw_state.h"
#include "scenegfx/fbo/ka_fbo_frame_buffer.h"
#include "scenegfx/ka_report_error.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/object/ka_forester_entry.h"
#include "scenegfx/render/ka_render_state.h"
#include "scenegfx/screen/ka_screen.h"
#include "scenegfx/system/ka_system.h"
#include "xw/cull/xw_cull.h"
#include "xw/device/xw_device.h"
#include "xw/device/xw_projection.h"
#include "xw/device/xw_state_cache.h"
#include "xw/math/xw_matrix.h"

namespace {

QmxQuimbelSortManager* g_envSortManagerOverride = nullptr;

// The opaque and translucent values share 0x300 and split the low three bits, 0x5 against 0x2.
// Together they cover 0x307, the bits that each pass replaces in the draw group mask.
constexpr uint32_t kEnvDrawGroupBits = 0x307;
constexpr uint32_t kEnvOpaqueGroup = 0x305;
constexpr uint32_t kEnvTranslucentGroup = 0x302;
constexpr float kEnvNoCameraFar = 1000000.0f;

// Scales and truncates, so 0.5 gives 127 and 1.0 gives 255. Inputs belong in 0 to 1: the mask
// keeps eight bits, so 1.1 would become 280 and wrap to 24.
uint32_t EnvColourByte(float value) { return static_cast<uint32_t>(static_cast<int32_t>(value * 255.0f)) & 0xFF; }

QmxQuimbelSortManager* EnvSortManager() {
    if (g_envSortManagerOverride != nullptr) return g_envSortManagerOverride;
    QmxQuimbelServer* server = QmxQuimbelServer_GetCurrent();
    return server != nullptr ? server->GetSortManager() : nullptr;
}

}  // namespace

void KaEnvSetSortManager(QmxQuimbelSortManager* sorter) { g_envSortManagerOverride = sorter; }

int32_t KaEnv::Draw(int32_t clearDepth) {
    // An environment without entries draws once, for its clear. Later calls return success without
    // drawing until a draw with entries resets the flag.
    if (m_EntriesUsed == 0 && m_DrawnWhileEmpty != 0) return 1;
    m_DrawnWhileEmpty = m_EntriesUsed == 0 ? 1 : 0;
    // This pass goes to whatever target is bound, so the record of the last empty DrawTo no longer
    // vouches for its target and the next one must draw.
    m_EmptyDrawTo.valid = 0;
    KaSetDrawingEnv(this);
    return DrawPass(clearDepth, 0);
}

bool KaEnv::RepeatsLastEmptyDrawTo(const KaFBOFrameBuffer* frameBuffer, int32_t clearDepth,
                                   int32_t clearTarget) const {
    // The depth flag is normalised before comparing because m_ShownClearDepth holds 0 or 1: a
    // clearDepth of 4 matches a stored 1.
    if (m_EmptyDrawTo.valid == 0 || m_EmptyDrawTo.frameBuffer != frameBuffer ||
        m_EmptyDrawTo.clearTarget != clearTarget || m_ShownClearDepth != (clearDepth != 0 ? 1 : 0))
        return false;
    const float* colour = m_ClearColorOverride != 0 ? m_ClearColor : KaGetClearColor();
    return std::memcmp(colour, m_ShownClearColour, sizeof m_ShownClearColour) == 0;
}

int32_t KaEnv::DrawTo(KaFBOFrameBuffer* frameBuffer, int32_t clearDepth, int32_t clearTarget, int32_t force) {
    // An empty pass is skipped only while its target still holds the last one's clear: a pass
    // into another target (a new one, or the bound one through Draw) or with another clear redraws.
    if (force == 0 && m_EntriesUsed == 0 && m_DrawnWhileEmpty != 0 &&
        RepeatsLastEmptyDrawTo(frameBuffer, clearDepth, clearTarget)) {
        m_ClearShownThisFrame = m_ClearShown;
        return 1;
    }
    m_DrawnWhileEmpty = m_EntriesUsed == 0 ? 1 : 0;
    m_EmptyDrawTo = {m_EntriesUsed == 0 ? 1 : 0, frameBuffer, clearTarget};
    // Without entries the pass only clears: with the colour cleared, the target shows the clear.
    m_ClearShown = m_EntriesUsed == 0 && clearTarget != 0 && frameBuffer != nullptr ? 1 : 0;
    m_ShownClearDepth = clearDepth != 0 ? 1 : 0;
    std::memcpy(m_ShownClearColour, m_ClearColorOverride != 0 ? m_ClearColor : KaGetClearColor(),
                sizeof m_ShownClearColour);
    KaSetDrawingEnv(this);
    KaFBOFrameBuffer* remembered = KaGetFrameBuffer();
    // The buffer bound so far is released before the new one is bound and goes back on both exits
    // below, so the caller's target survives this call.
    if (remembered != nullptr) remembered->Unbind();
    if (frameBuffer != nullptr && frameBuffer->Bind() == 0) {
        m_ClearShown = 0;
        // Nothing was cleared, so the record is dropped and the next empty DrawTo tries again
        // instead of being skipped.
        m_EmptyDrawTo.valid = 0;
        KaReportError(3, 94);
        // The rest of the frame still draws into the off-screen buffer it had.
        if (remembered != nullptr) remembered->Bind();
        return 0;
    }
    // Only mode 1 clears colour; 2 here and 0 from Draw both leave it.
    const int32_t result = DrawPass(clearDepth, clearTarget != 0 ? 1 : 2);
    m_ClearShownThisFrame = m_ClearShown;
    if (frameBuffer != nullptr) frameBuffer->Unbind();
    if (remembered != nullptr) remembered->Bind();
    return result;
}

// Runs one full pass: camera and projection, submission and sorting of the entries, the clear,
// opaque then translucent layers, post drawing, and restoring what was borrowed. It returns 1 even
// without a device or sorter, so a 0 from DrawTo means the bind failed.
int32_t KaEnv::DrawPass(int32_t clearDepth, int32_t clearMode) {
    // The runtime's environment is this one's for the pass only: the runtime keeps owning its own.
    QmxEnv* const runtimeEnvBefore = g_QmxEnv;
    if (m_RuntimeEnv != nullptr) {
        g_QmxEnv = m_RuntimeEnv;
        if (m_Screen != nullptr)
            m_RuntimeEnv->SetScreenSize(static_cast<uint32_t>(static_cast<int32_t>(m_Screen->GetWidth())),
                                        static_cast<uint32_t>(static_cast<int32_t>(m_Screen->GetHeight())));
        // A change made on the runtime's camera is overwritten here by the scene camera. A caller
        // that wants to keep it must run PullCameraFromEffect before drawing.
        if (m_Camera != nullptr && m_RuntimeEnv->GetCamera() != nullptr && m_RuntimeEnv->GetCamera()->TakeChanged())
            PushCameraToEffect();
    }
    IDirect3DDevice9* device = xwGetDevice();
    D3DVIEWPORT9 savedViewport{};
    RECT savedScissor{};
    if (device != nullptr) {
        device->GetViewport(&savedViewport);
        device->GetScissorRect(&savedScissor);
    }

    float nearZ = 0.0f, farZ = kEnvNoCameraFar;
    if (m_Camera != nullptr) {
        nearZ = m_Camera->GetNear();
        farZ = m_Camera->GetFar();
        m_ViewMatrix = *m_Camera->GetViewMatrixPtr();
        xwSetCullRange(nearZ, farZ);
        XwMatrix projection;
        int32_t orthographic = 0;
        if (m_ProjectionOverride != nullptr) {
            std::memcpy(&projection, m_ProjectionOverride, sizeof projection);
            // The override replaces the matrix only; whether it counts as orthographic still comes
            // from the camera, where a field of view of 0 means orthographic.
            orthographic = m_Camera->GetFovy() == 0 ? 1 : 0;
        } else if (m_Camera->GetFovy() != 0) {
            xwMatrixPerspectiveFov(&projection, m_Camera->GetFovy(), m_Camera->GetAspect(), nearZ, farZ);
        } else {
            orthographic = 1;
            float left, right, bottom, top;
            if (m_Screen != nullptr) {
                float rl, rt, rr, rb, ox, oy, sx, sy;
                m_Screen->GetRect(&rl, &rt, &rr, &rb);
                m_Screen->GetOffset(&ox, &oy);
                m_Screen->GetScale(&sx, &sy);
                // Screen edges are moved by the offset, then scaled: a rectangle from 0 to 640
                // with offset 320 and scale 1 gives left -320 and right 320.
                left = (rl - ox) * sx;
                right = (rr - ox) * sx;
                bottom = (rt - oy) * sy;
                top = (rb - oy) * sy;
            } else {
                const int32_t w = savedScissor.right - savedScissor.left;
                const int32_t h = savedScissor.bottom - savedScissor.top;
                left = static_cast<float>(-(w / 2));
                right = static_cast<float>(w / 2);
                bottom = static_cast<float>(-(h / 2));
                top = static_cast<float>(h / 2);
            }
            xwMatrixOrthoOffCenter(&projection, left, right, bottom, top, nearZ, farZ);
        }
        xwSetProjection(&projection, orthographic);
        if (m_RuntimeEnv != nullptr) {
            const auto* view = reinterpret_cast<const QmxMatrix*>(&m_ViewMatrix);
            m_RuntimeEnv->SetWorldMatrix(view);
            *m_RuntimeEnv->GetViewMatrix() = *view;
            std::memcpy(m_RuntimeEnv->GetProjectionMatrix(), &projection, sizeof projection);
        }
    }
    if (m_Screen != nullptr) m_Screen->Apply();

    SubmitEntries();

    QmxQuimbelSortManager* sorter = EnvSortManager();
    if (sorter != nullptr) sorter->Sort();
    // Forgetting the applied blocks makes the first item of the pass send its own even if it
    // shares them with the last one applied; the same is done before the translucent pass.
    ResetApplyCaches();
    KaClearRenderStateMask();
    if (m_Screen != nullptr) m_Screen->Apply();

    xwSetRenderState(D3DRS_ZWRITEENABLE, 1);
    xwSetRenderState(D3DRS_STENCILENABLE, 1);
    // Stencil is cleared even when depth is not, unless SetKeepStencil asked otherwise: clearDepth
    // 0 with mode 2 still clears the stencil alone.
    const DWORD stencil = m_KeepStencil ? 0 : D3DCLEAR_STENCIL;
    const DWORD clearFlags = (clearDepth != 0 ? D3DCLEAR_ZBUFFER | stencil : stencil) |
                             (clearMode == 1 ? D3DCLEAR_TARGET : 0);
    const float* c = m_ClearColorOverride != 0 ? m_ClearColor : KaGetClearColor();
    const D3DCOLOR colour = EnvColourByte(c[3]) << 24 | EnvColourByte(c[0]) << 16 | EnvColourByte(c[1]) << 8 |
                            EnvColourByte(c[2]);
    // Direct3D limits a clear without rectangles to the current viewport, so the screen is applied
    // before it.
    if (device != nullptr) device->Clear(0, nullptr, clearFlags, colour, 1.0f, 0);

    KaSetOpaquePassFlag(1);
    KaModifyDrawGroupMask(~kEnvDrawGroupBits, kEnvOpaqueGroup);
    // Every layer finishes its opaque pass before any layer starts its translucent one, so
    // translucent items can blend over the opaque drawing of higher layers too.
    if (sorter != nullptr)
        for (int32_t layer = 0; layer < KA_ENV_LAYERS; ++layer) sorter->DrawPassA(farZ, 1, layer);
    KaSetOpaquePassFlag(0);
    ResetApplyCaches();
    KaClearRenderStateMask();

    KaModifyDrawGroupMask(~kEnvDrawGroupBits, kEnvTranslucentGroup);
    if (sorter != nullptr)
        for (int32_t layer = 0; layer < KA_ENV_LAYERS; ++layer) sorter->DrawPassB(nearZ, 0, layer);

    if (sorter != nullptr)
        for (int32_t layer = 0; layer < KA_ENV_LAYERS; ++layer) sorter->DrawEnvironmentPost(layer);
    QmxQuimbelDrawManager_FlushGlobal();
    // Emptied last because all three rounds of layer drawing work on the same submitted items.
    if (sorter != nullptr) sorter->Clear();

    if (m_Screen != nullptr && device != nullptr) {
        device->SetScissorRect(&savedScissor);
        device->SetViewport(&savedViewport);
    }
    xwSetRenderState(D3DRS_STENCILENABLE, 0);
    g_QmxEnv = runtimeEnvBefore;
    return 1;
}

// Hands the entries to the sorter in queue order. An entry's blocks must be published before it is
// added, because the sorter captures the current layer-draw state with the item and restores it at
// draw time.
void KaEnv::SubmitEntries() {
    QmxQuimbelSortManager* sorter = EnvSortManager();
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    // DrawPass refreshes m_ViewMatrix only when there is a camera; without one it may be stale, so
    // identity is used instead.
    const KaMatrix* view = m_Camera != nullptr ? &m_ViewMatrix : &identity;
    const QmxCameraRecord* camera = m_RuntimeEnv != nullptr ? m_RuntimeEnv->GetCamera() : nullptr;
    for (int32_t i = 0; i < m_EntriesUsed; ++i) {
        KaQmxEnvEntry* e = &m_Entries[i];
        const KaLayerDrawState state{this, e->m_Attr, e->m_LightSet, e->m_UserParams, 0};
        KaPublishLayerDrawState(&state);
        if (sorter != nullptr) {
            sorter->SetGroupOverride(1);
            sorter->SetGroupValue(static_cast<int16_t>(e->m_Layer));
        }
        if (e->m_Kind == KA_ENTRY_FORESTER) {
            // The flag is up only during this call, so items added by it are captured with it and
            // KaSetLayerDrawState flushes render state before drawing them.
            KaSetLayerDrawForester(1);
            if (sorter != nullptr) KaDrawForesterEntry(e, sorter);
            KaSetLayerDrawForester(0);
        } else {
            e->ComputeViewMatrix(view);
            e->ResetNodeDrawState();
            if (sorter != nullptr) sorter->Add(e, nullptr, camera);
        }
        if (sorter != nullptr) sorter->SetGroupOverride(0);
    }
    // The last state pointed at an entry's blocks, so it is cleared rather than left for later
    // additions to pick up.
    KaPublishLayerDrawState(nullptr);
}

int32_t KaEnv::PushCameraToEffect() {
    if (m_RuntimeEnv == nullptr || m_Camera == nullptr) return 0;
    QmxCamera camera;
    const KaVector* p = m_Camera->GetPositionPtr();
    const KaVector* t = m_Camera->GetTargetPtr();
    const KaVector* u = m_Camera->GetUpVectorPtr();
    camera.SetPosition(p->x, p->y, p->z);
    camera.SetTarget(t->x, t->y, t->z);
    camera.SetUp(u->x, u->y, u->z);
    camera.m_FieldOfView = m_Camera->GetFovy();
    camera.m_Near = m_Camera->GetNear();
    camera.m_Far = m_Camera->GetFar();
    camera.m_Aspect = m_Camera->GetAspect();
    camera.m_ViewDirty = 1;
    camera.m_ProjectionDirty = 1;
    m_RuntimeEnv->SetCamera(&camera);
    // Takes the change flag straight after this write, so that PullCameraFromEffect does not read
    // the scene's own values back as a runtime change.
    if (m_RuntimeEnv->GetCamera() != nullptr) m_RuntimeEnv->GetCamera()->TakeChanged();
    return 1;
}

int32_t KaEnv::PullCameraFromEffect() {
    if (m_RuntimeEnv == nullptr || m_Camera == nullptr) return 0;
    QmxCameraRecord* camera = m_RuntimeEnv->GetCamera();
    if (camera == nullptr || camera->TakeChanged() == 0) return 0;
    QmxVector v;
    camera->GetPosition(&v);
    m_Camera->SetPositionXYZ(v.x, v.y, v.z);
    camera->GetTarget(&v);
    m_Camera->SetTargetXYZ(v.x, v.y, v.z);
    camera->GetRotation(&v);
    m_Camera->SetUpVectorXYZ(v.x, v.y, v.z);
    m_Camera->SetFovy(camera->m_FieldOfView);
    m_Camera->SetNear(camera->m_Near);
    m_Camera->SetFar(camera->m_Far);
    m_Camera->SetAspect(camera->m_Aspect);
    return 1;
}
