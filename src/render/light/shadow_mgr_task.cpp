/*
 * Keeps the light-side cameras and matrices of two shadow maps and hands the results to the
 * receiving channel. Main idles until EnableMap clears m_Disabled; after that it creates the
 * targets once, aims a shadow camera from the parallel light and the game camera, fills the
 * records in m_Maps and ends with Publish, which copies them into the receiver's shadow stages.
 * SetupScreen writes the screen rectangles that OrthoProjection later reads, so a window change
 * takes effect in the next Main. Drawing code brackets its work with the Begin and End pairs,
 * whose receive bits come from m_ReceiveFlags.
 */
#include "render/light/shadow_mgr_task.h"

#include <cmath>
#include <cstring>

#include "app/display_mode.h"
#include "render/light_mgr.h"
#include "render/render_channel_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/shader/shader_program.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/env/ka_shadow_stage.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/prim/ka_prim_batch.h"
#include "scenegfx/screen/ka_screen.h"
#include "xw/math/xw_matrix.h"

namespace {

// Set by the constructor, cleared by the destructor and handed out by ShadowMgr_Get; it does not
// own the manager.
CShadowMgr* g_ShadowMgr = nullptr;

constexpr int32_t kShadowGameCameraSlot = 9;
constexpr int32_t kShadowReceiverChannel = 11;
constexpr float kShadowCasterAttrValue = -15.0f;
// Distance from the focus back to the shadow camera, per cascade. In Main the far plane is this
// plus kShadowFarBeyondBackOff, so 300 + 50 = 350 for cascade 0 and 70 + 50 = 120 for cascade 1.
// Either way the depth range ends 50 units past the focus.
constexpr float kShadowBackOff[kShadowCascadeSlots] = {300.0f, 70.0f};
constexpr float kShadowFarBeyondBackOff = 50.0f;
constexpr float kShadowNear = 1.0f;
// Both cascades of a map use the same texture size, so a 64-unit window gets four times as many
// texels per world unit along each axis as a 256-unit one.
constexpr float kShadowInitialWindow[kShadowCascadeSlots] = {64.0f, 256.0f};
// About 45 degrees: the parallel light's perspective stand-in when set up from a light record.
constexpr int32_t kShadowParallelFov = 8191;
// How far in front of the game camera each cascade's focus lies (process-wide).
float g_ShadowCascadeDistance[kShadowCascadeSlots] = {30.0f, 30.0f};

struct ShadowVec3 {
    float x, y, z;
};

// Argument order decides the sign: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), and swapped it gives
// (0, 0, -1).
ShadowVec3 ShadowCross(const ShadowVec3& a, const ShadowVec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// False (v unchanged) for a zero vector.
bool ShadowNormalize(ShadowVec3* v) {
    const float length = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
    // The negated test also refuses a NaN length, before the divisions spread it.
    if (!(length > 0.0f)) return false;
    v->x /= length, v->y /= length, v->z /= length;
    return true;
}

void ShadowResetStage(KaShadowStageRecord* stage) {
    stage->surface = nullptr;
    KaMatrixIdentity(&stage->matrix);
    stage->colour[0] = stage->colour[1] = stage->colour[2] = 0.0f;
}

// Reinterprets without converting, which holds only while KaMatrix and XwMatrix share one layout.
// The matrix memcpy calls in Main, SetupFromLight and Publish depend on the same match.
const XwMatrix* ShadowXw(const KaMatrix* m) { return reinterpret_cast<const XwMatrix*>(m); }

}  // namespace

CShadowMgr::CShadowMgr(MlTask* parent) : MlTask(parent) {
    for (int32_t map = 0; map < kShadowMapCount; ++map) {
        ShadowMapRecord& record = m_Maps[map];
        std::memset(&record, 0, sizeof record);
        // Straight down is the direction until Main finds a parallel light or SetupFromLight
        // supplies one.
        record.direction[1] = -1.0f;
        record.farZ = kShadowBackOff[0] + kShadowFarBeyondBackOff;
        record.nearZ = kShadowNear;
        record.colour[0] = record.colour[1] = record.colour[2] = 1.0f;
        xwMatrixIdentity(&record.lightProjection);
    }
    // The newest manager takes over both the free functions' target and g_ShadowMgr, which is why
    // the destructor compares each with this before clearing it.
    ShadowMgr_SetTarget(this);
    g_ShadowMgr = this;
    ResetMap(0);
    ResetMap(1);
    m_Disabled = 1;
    m_TargetsReady = 0;
    for (int32_t map = 0; map < kShadowMapCount; ++map)
        for (int32_t cascade = 0; cascade < kShadowCascadeSlots; ++cascade)
            SetupScreen(map, cascade, kShadowInitialWindow[cascade]);
    // CreateDisplayShaders and ReleaseDisplayShaders release any pointer that is not null, so the
    // programs have to start out cleared.
    for (KaPostShader& program : m_Display) ShaderProgram::Clear(&program);
}

CShadowMgr::~CShadowMgr() {
    // The stages still hold the depth textures that Publish stored, so they are emptied before the
    // targets behind those textures are destroyed.
    if (KaEnv* receiver = RenderChannel_GetEnv(kShadowReceiverChannel); receiver != nullptr) {
        for (int32_t i = 0; i < KA_ENV_SHADOW_STAGES; ++i) ShadowResetStage(receiver->GetShadowStage(i));
    }
    for (int32_t map = 0; map < kShadowMapCount; ++map)
        for (int32_t cascade = 0; cascade < kShadowCascadeSlots; ++cascade)
            RenderChannel_DestroyTarget(ShadowMgr_GetChannel(map, cascade));
    ResetMap(0);
    ResetMap(1);
    // Created display shaders would otherwise outlive the manager.
    ReleaseDisplayShaders();
    if (ShadowMgr_GetTarget() == this) ShadowMgr_SetTarget(nullptr);
    if (g_ShadowMgr == this) g_ShadowMgr = nullptr;
}

// Records the window even when the channel has no screen, as OrthoProjection falls back on that
// value. The offset of half the window centres the view: with a rectangle of 0 to 64, an offset of
// 32 and a scale of 1, the projection spans -32 to 32.
void CShadowMgr::SetupScreen(int32_t map, int32_t cascade, float window) {
    m_Window[map][cascade] = window;
    KaEnv* env = RenderChannel_GetEnv(ShadowMgr_GetChannel(map, cascade));
    KaScreen* screen = env != nullptr ? env->GetScreen() : nullptr;
    if (screen == nullptr) return;
    const float size = static_cast<float>(ShadowMgr_GetMapSize(map));
    screen->SetRect(0.0f, 0.0f, size, size);
    screen->AdjustRect(0.0f, 0.0f, window - size, window - size);
    screen->SetOffset(window / 2.0f, window / 2.0f);
}

// Resets the view, the texture matrices, the enabled flag and the cascade count. Direction, depth
// range, projection and colour stay, and m_Disabled is not set again, so Main keeps running once a
// map has been enabled.
void CShadowMgr::ResetMap(int32_t map) {
    if (map < 0 || map >= kShadowMapCount) return;
    ShadowMapRecord& record = m_Maps[map];
    xwMatrixIdentity(&record.lightView);
    for (XwMatrix& m : record.textureMatrix) xwMatrixIdentity(&m);
    record.enabled = 0;
    record.cascadeCount = 1;
    UpdateReceiveFlags(map);
}

// Returns 1 for an out-of-range map too, without changing anything. The count is stored unclamped;
// the loops in Main and Publish limit it to kShadowCascadeSlots. m_Disabled must be cleared before
// UpdateReceiveFlags, which otherwise leaves the flags at zero.
int32_t CShadowMgr::EnableMap(int32_t map, int32_t count) {
    if (map < 0 || map >= kShadowMapCount) return 1;
    m_Maps[map].enabled = 1;
    m_Maps[map].cascadeCount = count;
    m_Disabled = 0;
    UpdateReceiveFlags(map);
    return 1;
}

int32_t CShadowMgr::IsMapEnabled(int32_t map) {
    return map >= 0 && map < kShadowMapCount ? m_Maps[map].enabled : 0;
}

int32_t CShadowMgr::GetCascadeCount(int32_t map) {
    return map >= 0 && map < kShadowMapCount ? m_Maps[map].cascadeCount : 0;
}

KaEnv* CShadowMgr::GetCasterEnv(int32_t map, int32_t cascade) {
    return RenderChannel_GetEnv(ShadowMgr_GetChannel(map, cascade));
}

// The first mask keeps every existing flag and the third argument adds the caster bit.
// EndCasterPass has to follow on the same environment to take the bit out again.
void CShadowMgr::BeginCasterPass(KaEnv* env) { env->CopyAttrOnWrite()->ModifyFlags(~0u, 0, kShadowCasterBit, 0); }

void CShadowMgr::EndCasterPass(KaEnv* env) { env->CopyAttrOnWrite()->ModifyFlags(~kShadowCasterBit, 0, 0, 0); }

// All receiver bits are masked out before the current ones go in, so bits from an earlier map or a
// second cascade do not linger. While the manager is disabled the environment is left alone.
void CShadowMgr::BeginReceive(KaEnv* env) {
    if (m_Disabled != 0) return;
    env->CopyAttrOnWrite()->ModifyFlags(~kShadowReceiverBits, 0, m_ReceiveFlags, 0);
}

void CShadowMgr::EndReceive(KaEnv* env) { env->CopyAttrOnWrite()->ModifyFlags(~kShadowReceiverBits, 0, 0, 0); }

// Rebuilds the flags from nothing on each call. EnableMap(1, 2), for example, leaves map 1's base
// bit and its cascade 1 bit and drops whatever map 0 had set.
void CShadowMgr::UpdateReceiveFlags(int32_t map) {
    m_ReceiveFlags = 0;
    if (m_Disabled != 0) return;
    // Only the map just changed speaks, as long as any map is enabled.
    const bool anyEnabled = m_Maps[0].enabled != 0 || m_Maps[1].enabled != 0;
    if (!anyEnabled) return;
    const bool twoCascades = m_Maps[map].cascadeCount > 1;
    if (map == 0) {
        m_ReceiveFlags = kShadowReceiveMap0 | (twoCascades ? kShadowReceiveMap0Cascade1 : 0u);
    } else {
        m_ReceiveFlags = kShadowReceiveMap1 | (twoCascades ? kShadowReceiveMap1Cascade1 : 0u);
    }
}

// A negative map applies the window to both maps. The distance is kept per cascade and not per
// map, so it moves the focus for both maps even when only one is named.
void CShadowMgr::SetOrthoWindow(int32_t map, float window, float distance, int32_t cascade) {
    if (cascade < 0 || cascade >= kShadowCascadeSlots) return;
    for (int32_t m = 0; m < kShadowMapCount; ++m)
        if (map < 0 || map == m) SetupScreen(m, cascade, window);
    g_ShadowCascadeDistance[cascade] = distance;
}

// Only the records change here; receivers see the colour after the next Publish.
void CShadowMgr::SetColor(float r, float g, float b) {
    for (ShadowMapRecord& record : m_Maps) {
        record.colour[0] = r;
        record.colour[1] = g;
        record.colour[2] = b;
    }
}

// Selects each caster channel in turn to draw one quad into it, then goes back to the channel that
// was current. Main calls this before any shadow camera is placed.
void CShadowMgr::InitTargets() {
    uint32_t displayWidth = 0, displayHeight = 0;
    App_GetDisplayModeSize(&displayWidth, &displayHeight);
    const int32_t previous = RenderChannel_GetCurrentIndex();
    for (int32_t map = 0; map < kShadowMapCount; ++map) {
        const int32_t size = ShadowMgr_GetMapSize(map);
        for (int32_t cascade = 0; cascade < kShadowCascadeSlots; ++cascade) {
            const int32_t channel = ShadowMgr_GetChannel(map, cascade);
            RenderChannel_CreateTarget(channel, size, size, 0);
            KaEnv* env = RenderChannel_GetEnv(channel);
            if (env == nullptr) continue;
            KaAttr* attr = env->CopyAttrOnWrite();
            attr->unusedFloats[0] = kShadowCasterAttrValue;
            attr->unusedFloats[1] = 0.0f;
            const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            env->SetClearColorOverride(1, white);
            float width = static_cast<float>(displayWidth), height = static_cast<float>(displayHeight);
            if (const KaScreen* screen = env->GetScreen(); screen != nullptr) screen->GetSize(&width, &height);
            // Puts the quad one unit past the near distance on the negative z side: a near of 1
            // gives -2, and a missing camera counts as 0 and gives -1.
            const float depth = -(env->GetCamera() != nullptr ? env->GetCamera()->GetNear() : 0.0f) - 1.0f;
            const KaPrimVertexPC quad[4] = {{0.0f, 0.0f, depth, 0u},
                                            {width, 0.0f, depth, 0u},
                                            {0.0f, height, depth, 0u},
                                            {width, height, depth, 0u}};
            KaMatrix identity;
            KaMatrixIdentity(&identity);
            if (RenderChannel_Select(channel) != nullptr && KaPrimBegin() == 1) {
                KaPrimSetType(4, 0);
                KaPrimAddVerticesPC(quad, 4, 4, &identity);
                KaPrimEnd();
            }
        }
    }
    if (previous >= 0) RenderChannel_Select(previous);
    // Main tests this flag, so the targets are set up once per manager, including when a channel
    // had no environment and was skipped.
    m_TargetsReady = 1;
}

// With the game camera at the origin looking along +z, a light direction of (0, -1, 0) and cascade
// 0, the focus is (0, 0, 30) and the eye (0, 300, 30). The direction is not normalised here, so
// its length scales the back-off: a length of 2 would put the eye 600 units away.
void CShadowMgr::PlaceParallelCamera(KaCamera* shadowCamera, KaCamera* gameCamera, const float direction[4],
                                     int32_t cascade) {
    KaVector position, target;
    gameCamera->GetPosition(&position);
    gameCamera->GetTarget(&target);
    ShadowVec3 view{target.x - position.x, target.y - position.y, target.z - position.z};
    ShadowNormalize(&view);
    const float distance = g_ShadowCascadeDistance[cascade];
    const float backOff = kShadowBackOff[cascade];
    const ShadowVec3 focus{position.x + view.x * distance, position.y + view.y * distance,
                           position.z + view.z * distance};
    const ShadowVec3 d{direction[0], direction[1], direction[2]};
    const ShadowVec3 eye{focus.x - d.x * backOff, focus.y - d.y * backOff, focus.z - d.z * backOff};
    // The double cross product keeps the part of the y axis that is perpendicular to the light:
    // for d = (1, 0, 0) it gives (0, 1, 0).
    ShadowVec3 up = ShadowCross(d, ShadowCross({0.0f, 1.0f, 0.0f}, d));
    // A light straight along the y axis leaves no up vector; any axis across it will do.
    if (!ShadowNormalize(&up)) up = {0.0f, 0.0f, 1.0f};
    shadowCamera->SetPositionXYZ(eye.x, eye.y, eye.z);
    shadowCamera->SetTargetXYZ(focus.x, focus.y, focus.z);
    shadowCamera->SetUpVectorXYZ(up.x, up.y, up.z);
}

void CShadowMgr::OrthoProjection(XwMatrix* out, int32_t map, int32_t cascade, float nearZ, float farZ) const {
    const KaEnv* env = RenderChannel_GetEnv(ShadowMgr_GetChannel(map, cascade));
    const KaScreen* screen = env != nullptr ? env->GetScreen() : nullptr;
    const float window = m_Window[map][cascade];
    float left = 0.0f, top = 0.0f, right = window, bottom = window;
    float ox = 0.0f, oy = 0.0f, sx = 1.0f, sy = 1.0f;
    if (screen != nullptr) {
        screen->GetRect(&left, &top, &right, &bottom);
        screen->GetOffset(&ox, &oy);
        screen->GetScale(&sx, &sy);
    }
    // As the caster environment builds its own orthographic projection from its screen.
    xwMatrixOrthoOffCenter(out, (left - ox) * sx, (right - ox) * sx, (top - oy) * sy, (bottom - oy) * sy, nearZ,
                           farZ);
}

void CShadowMgr::Main() {
    if (m_Disabled != 0) return;
    KaCamera* gameCamera = CameraTable_GetCamera(kShadowGameCameraSlot);
    if (gameCamera == nullptr) return;
    if (m_TargetsReady == 0) InitTargets();
    const XwMatrix* gameView = ShadowXw(gameCamera->GetViewMatrixPtr());
    for (int32_t map = 0; map < kShadowMapCount; ++map) {
        ShadowMapRecord& record = m_Maps[map];
        for (int32_t cascade = 0; cascade < record.cascadeCount && cascade < kShadowCascadeSlots; ++cascade) {
            EnableMap(map, 1);
            float colour[3], light[4];
            // The light vector is negated to get the direction of travel, so (0, 1, 0) becomes (0,
            // -1, 0). With no parallel light, or one of zero length, the record keeps its previous
            // direction.
            if (LightMgr_GetParallelLight(0, 0, colour, light) != 0) {
                ShadowVec3 d{light[0], light[1], light[2]};
                if (ShadowNormalize(&d)) {
                    record.direction[0] = -d.x, record.direction[1] = -d.y, record.direction[2] = -d.z;
                    record.direction[3] = -light[3];
                }
            }
            record.farZ = kShadowBackOff[cascade] + kShadowFarBeyondBackOff;
            record.nearZ = kShadowNear;
            KaCamera* shadowCamera = CameraTable_GetCamera(ShadowMgr_GetChannel(map, cascade));
            if (shadowCamera == nullptr) continue;
            PlaceParallelCamera(shadowCamera, gameCamera, record.direction, cascade);
            shadowCamera->SetFovy(0);
            shadowCamera->SetAspect(1.0f);
            shadowCamera->SetNear(record.nearZ);
            shadowCamera->SetFar(record.farZ);
            // Read after the camera setters, so that it reflects the new placement. The record has
            // one lightView and one lightProjection per map, so the texture matrix has to be built
            // from them before another cascade overwrites them.
            std::memcpy(&record.lightView, shadowCamera->GetViewMatrixPtr(), sizeof(XwMatrix));
            OrthoProjection(&record.lightProjection, map, cascade, record.nearZ, record.farZ);
            ShadowMgr_BuildTextureMatrix(&record.textureMatrix[cascade], gameView, &record.lightView,
                                         &record.lightProjection, nullptr);
        }
    }
    Publish();
}

// Fills the record and the shadow camera from an explicit light, with a perspective projection
// where Main uses an orthographic one. map and cascade index the arrays directly and must be in
// range. It does not publish; that is left to Main.
void CShadowMgr::SetupFromLight(const ShadowLightRecord& light, int32_t map, int32_t cascade) {
    ShadowMapRecord& record = m_Maps[map];
    KaCamera* shadowCamera = CameraTable_GetCamera(ShadowMgr_GetChannel(map, cascade));
    KaCamera* gameCamera = CameraTable_GetCamera(kShadowGameCameraSlot);
    if (shadowCamera == nullptr) return;
    int32_t fieldOfView = kShadowParallelFov;
    if (light.type == 1) {
        const float* p = light.position;
        const float* d = light.direction;
        // For a position of (0, 10, 0) and a direction of (1, 0, 0) the product is (0, 0, -10),
        // normalised to (0, 0, -1).
        ShadowVec3 up = ShadowCross({p[0], p[1], p[2]}, {d[0], d[1], d[2]});
        // A light at the origin or aiming along its own position has no up vector of this form.
        if (!ShadowNormalize(&up)) up = {0.0f, 1.0f, 0.0f};
        shadowCamera->SetPositionXYZ(p[0], p[1], p[2]);
        shadowCamera->SetTargetXYZ(p[0] + d[0], p[1] + d[1], p[2] + d[2]);
        shadowCamera->SetUpVectorXYZ(up.x, up.y, up.z);
        fieldOfView = light.fieldOfView;
    } else {
        // The parallel placement needs the game camera to follow.
        if (gameCamera == nullptr) return;
        // Copied with its sign unchanged, unlike in Main, so the light record must already hold
        // the direction of travel.
        std::memcpy(record.direction, light.direction, sizeof record.direction);
        record.farZ = light.farZ;
        record.nearZ = light.nearZ;
        PlaceParallelCamera(shadowCamera, gameCamera, record.direction, cascade);
    }
    shadowCamera->SetFovy(fieldOfView);
    shadowCamera->SetAspect(1.0f);
    shadowCamera->SetNear(light.nearZ);
    shadowCamera->SetFar(light.farZ);
    std::memcpy(&record.lightView, shadowCamera->GetViewMatrixPtr(), sizeof(XwMatrix));
    xwMatrixPerspectiveFov(&record.lightProjection, fieldOfView, 1.0f, light.nearZ, light.farZ);
    XwMatrix identity;
    xwMatrixIdentity(&identity);
    // Only a type 1 light gets this far without a game camera; the identity then takes the place
    // of its view.
    const XwMatrix* gameView = gameCamera != nullptr ? ShadowXw(gameCamera->GetViewMatrixPtr()) : &identity;
    ShadowMgr_BuildTextureMatrix(&record.textureMatrix[cascade], gameView, &record.lightView,
                                 &record.lightProjection, nullptr);
    std::memcpy(record.colour, light.colour, sizeof record.colour);
}

void CShadowMgr::Publish() {
    KaEnv* receiver = RenderChannel_GetEnv(kShadowReceiverChannel);
    if (receiver == nullptr) return;
    for (int32_t map = 0; map < kShadowMapCount; ++map) {
        const ShadowMapRecord& record = m_Maps[map];
        for (int32_t cascade = 0; cascade < record.cascadeCount && cascade < kShadowCascadeSlots; ++cascade) {
            // Stages are grouped by cascade: with two maps, cascade 0 uses stages 0 and 1, and
            // cascade 1 of map 0 uses stage 2. Stages past a map's cascade count are not touched.
            KaShadowStageRecord* stage = receiver->GetShadowStage(cascade * kShadowMapCount + map);
            stage->surface = RenderChannel_GetDepthTexture(ShadowMgr_GetChannel(map, cascade));
            std::memcpy(&stage->matrix, &record.textureMatrix[cascade], sizeof(KaMatrix));
            for (int32_t i = 0; i < 3; ++i) stage->colour[i] = record.enabled != 0 ? record.colour[i] : 1.0f;
        }
    }
}

CShadowMgr* ShadowMgr_Get() { return g_ShadowMgr; }

MlTask* NewShadowMgr(MlTask* parent) { return new CShadowMgr(parent); }
