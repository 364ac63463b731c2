/*
 * Drives one effect player through the scene's frame phases, using a player lent by the unit pool
 * or one the effect builds and owns. SetNode hooks the effect to its node's transform signal,
 * which keeps m_WorldMatrix up to date, and PreDraw hands that matrix and the scaled time step to
 * the player. Main runs the life timer and the light, Draw submits on the chosen channel, and Post
 * moves the node by the velocity and closes the player's frame. Construction only loads the data,
 * so Start has to follow. A null player makes the effect count as finished.
 */
#include "vfx/effect/plix_effect.h"

#include <cmath>

#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "effect/core/qmx_env.h"
#include "framework/base/vo_debug.h"
#include "platform/d3d9/d3dx_math.h"
#include "render/compositor/composition_technique.h"
#include "render/compositor/compositor_mgr.h"
#include "render/light_mgr.h"
#include "render/render_channel_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/light/ka_attr.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/texture/ka_texture.h"
#include "vfx/effect/plixomen_forester.h"
#include "xw/texture/xw_texture.h"

namespace {

// This 9 indexes the camera table and the next one names a compositor technique; the two are
// unrelated.
inline constexpr int32_t kSoftParticleCameraSlot = 9;
inline constexpr int32_t kSoftParticleTechnique = 9;
inline constexpr int32_t kDepthSourceChannel = 11;
inline constexpr int32_t kSoftParticleUserParam = 2;
// Post passes this fixed step to the time scaler, so velocity and acceleration are per second, not
// per frame.
inline constexpr float kSecondsPerFrame = 1.0f / 60.0f;

float g_NearCullDistance = kPlixDefaultNearCull;

// The casts rely on KaMatrix having the layout of D3DXMATRIX, sixteen floats in row order.
const D3DXMATRIX* AsD3DX(const KaMatrix* m) {
    return reinterpret_cast<const D3DXMATRIX*>(m);
}
D3DXMATRIX* AsD3DX(KaMatrix* m) {
    return reinterpret_cast<D3DXMATRIX*>(m);
}

// A missing compositor or technique counts as disabled.
bool SoftParticlesEnabled() {
    CompositorManager* compositor = CompositorMgr_Get();
    CompositionTechnique* technique =
        compositor != nullptr ? compositor->FindTechnique(kSoftParticleTechnique) : nullptr;
    return technique != nullptr && technique->IsEnabled() != 0;
}

}  // namespace

void PlixEffect_SetNearCullDistance(float distance) {
    g_NearCullDistance = distance;
}
float PlixEffect_GetNearCullDistance() {
    return g_NearCullDistance;
}

namespace {
int64_t g_LiveEffects = 0;
}  // namespace

int64_t PlixEffect::GetLiveCount() {
    return g_LiveEffects;
}

PlixEffect::PlixEffect(int32_t /*tag*/, const PlixEffectData* data)
    : SceneObj(""), m_TimeScaler(SpeederGS::Instance()), m_Unit(EffectUnitPool_Take(data)) {
    ++g_LiveEffects;
    KaMatrixIdentity(&m_LocalMatrix);
    KaMatrixIdentity(&m_WorldMatrix);
    if (m_Unit != nullptr && m_Unit->GetForester() != nullptr) {
        m_Pooled = 1;
        m_Forester = m_Unit->GetForester();
    } else {
        // A unit that came without a player goes straight back to the pool. m_Pooled stays 0,
        // which tells the destructor that the player built here is its own to delete.
        m_Unit.reset();
        // Null when the effect heap is full: the effect then counts as finished.
        m_Forester = new PlixomenForester(-1);
        // The returned id is not kept, because the effect addresses its sets through -1 from here
        // on.
        if (m_Forester != nullptr) PlixEffectData_AddTo(m_Forester, data);
    }
    // A pooled player may have been built long before, so it gets the present distance as well.
    if (m_Forester != nullptr) m_Forester->SetNearCullDistance(g_NearCullDistance);
}

PlixEffect::~PlixEffect() {
    --g_LiveEffects;
    // The entry is keyed by this member's address and must not outlive it. The type stays set
    // after the light has faded, so this can repeat an earlier removal.
    if (m_BlastLight.type != 0) LightMgr_RemoveEffectLight(&m_BlastLight);
    if (m_Forester != nullptr) {
        // A lent player belongs to its unit: it is only stopped here, and resetting m_Unit at the
        // end gives it back for reuse. Deleting it would leave the pool with a dangling pointer.
        if (m_Pooled != 0) {
            m_Forester->Stop(-1);
        } else {
            delete m_Forester;
        }
        m_Forester = nullptr;
    }
    if (m_ListenedNode != nullptr)
        m_ListenedNode->GetTransformChangedSignal().Disconnect(WorldMatrixListener());
    m_ListenedNode = nullptr;
    m_Unit.reset();
}

// Connecting and disconnecting each build a new delegate, so a match rests on the object and
// method inside it. The method is virtual, so a variant's override receives the node's moves.
K::UTILITY::Delegate0<void> PlixEffect::WorldMatrixListener() {
    return K::UTILITY::Delegate0<void>(this, &PlixEffect::UpdateWorldMatrix);
}

void PlixEffect::Pre() {
    if (m_Forester != nullptr) m_Forester->EraseFinished();
}

void PlixEffect::Main() {
    MainUpdate();
}

void PlixEffect::MainUpdate() {
    // The timer runs first because it may call Stop, and the test below should see the state after
    // that.
    UpdateLifeTimer();
    if (IsFinished()) {
        if (m_AutoRemove != 0) RemoveFromScene();
        return;
    }
    UpdateBlastLight();
}

void PlixEffect::UpdateLifeTimer() {
    if (m_LifeTimerOn == 0) return;
    // The test comes before the count. With a life time of 2 and a scaled step of 1, two calls
    // count up and the third one stops the effect.
    if (m_LifeElapsed >= m_LifeTime) {
        Stop();
    } else {
        m_LifeElapsed += m_TimeScaler->Scale(m_TimeScale);
    }
}

void PlixEffect::UpdateBlastLight() {
    PlixBlastLight& light = m_BlastLight;
    if (light.type == 0 || light.remaining < 0.0f) return;
    // Without a node the light sits at the origin.
    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (SceneNode* node = GetNode()) {
        const KaMatrix& world = node->GetWorldMatrix();
        position[0] = world.m[12], position[1] = world.m[13], position[2] = world.m[14];
    }
    float k = light.remaining / light.total;
    float start = light.falloffStart;
    float end = light.falloffEnd;
    const float tenth = light.total * 0.1f;
    const float elapsed = light.total - light.remaining;
    // Over the first tenth of its life the light grows in brightness and reach, then it dims
    // linearly at full reach. With a total of 60 the tenth is 6: at 3 elapsed k is 0.5 and both
    // falloffs are halved, at 30 elapsed k is 0.5 again but the falloffs are whole.
    if (tenth > elapsed) {
        k = elapsed / tenth;
        // Nothing has elapsed on the first step, and a k of 0 would turn the colour black and
        // remove the light below.
        if (k < 0.01f) k = 0.01f;
        start *= k;
        end *= k;
    }
    const float r = light.red * k, g = light.green * k, b = light.blue * k;
    if (r <= 0.0f && g <= 0.0f && b <= 0.0f) {
        LightMgr_RemoveEffectLight(&light);
    } else {
        LightMgr_AddEffectLight(&light, r, g, b, position, start, end);
    }
    // The light ages by the frame timer alone, so m_TimeScale does not stretch its life.
    light.remaining -= FrameTimer_GetDeltaGS();
}

void PlixEffect::MakeLayerCurrent() const {
    KaEnv* env = RenderChannel_GetEnv(m_DrawLayer);
    if (env == nullptr) return;
    KaSetCurrentEnv(env);
    // An environment without a runtime part leaves g_QmxEnv as it was.
    if (QmxEnv* runtimeEnv = env->GetRuntimeEnv()) g_QmxEnv = runtimeEnv;
}

void PlixEffect::PreDraw() {
    if (m_Forester == nullptr || IsFinished()) return;
    MakeLayerCurrent();
    const float step = m_TimeScaler->Scale(m_TimeScale);
    // A scaled step of zero freezes the effect just as a pause does. The first frozen frame takes
    // the last branch, which sends the zero step once and sets m_Frozen; later ones only refresh
    // the matrix.
    if (g_CPauseMgr.IsRunning(1) && step != 0.0f) {
        m_Forester->SetRootTimeStep(step);
        m_Forester->SetBaseMatrix(m_WorldMatrix);
        m_Forester->FollowJoint(nullptr);
        m_Frozen = 0;
    } else if (m_Frozen != 0) {
        // Frozen trees keep their state and place until the effect runs again.
        m_Forester->SetBaseMatrix(m_WorldMatrix);
    } else {
        m_Forester->SetRootTimeStep(0.0f);
        m_Forester->SetBaseMatrix(m_WorldMatrix);
        m_Forester->FollowJoint(nullptr);
        m_Frozen = 1;
    }
}

void PlixEffect::Draw() {
    if (m_Forester == nullptr || m_Visible == 0) return;
    if (m_DrawLayer == kPlixSoftParticleLayer) {
        KaEnv* channel = RenderChannel_Select(kPlixSoftParticleLayer);
        KaCamera* camera = CameraTable_GetCamera(kSoftParticleCameraSlot);
        // The count must exceed 2 for row 2 to exist.
        if (channel != nullptr && camera != nullptr &&
            channel->GetUserParamCount() > kSoftParticleUserParam) {
            float(*params)[4] = channel->CopyUserParamsOnWrite();
            params[kSoftParticleUserParam][0] = camera->GetFar();
            params[kSoftParticleUserParam][1] = camera->GetNear();
            // Stored as a reciprocal: a scale of 2 gives 0.5.
            params[kSoftParticleUserParam][2] = 1.0f / m_SoftParticleScale;
            params[kSoftParticleUserParam][3] = 1.0f;
        }
    }
    KaEnv* env = RenderChannel_GetEnv(m_DrawLayer);
    // Without the layer's environment the entry would land on another channel.
    if (env == nullptr) return;
    MakeLayerCurrent();
    // The layer is saved and written back after the draw, because the environment belongs to the
    // channel and not to this effect.
    const uint16_t priority = env->GetAttr()->layer;
    if (m_SortGroupOn != 0) env->CopyAttrOnWrite()->layer = static_cast<uint16_t>(m_SortGroup);
    m_Forester->Draw();
    if (m_SortGroupOn != 0) env->CopyAttrOnWrite()->layer = priority;
}

void PlixEffect::Post() {
    if (m_Forester == nullptr || m_Visible == 0) return;
    if (!IsFinished()) {
        const float dt = m_TimeScaler->Scale(kSecondsPerFrame);
        if (SceneNode* node = GetNode()) {
            // The node moves by the velocity from before this step; acceleration and damping then
            // shape the next one. At 60 units per second and an unscaled step it moves one unit.
            KaVector position = node->GetPosition();
            position.x += m_Velocity.x * dt;
            position.y += m_Velocity.y * dt;
            position.z += m_Velocity.z * dt;
            node->SetPosition(position);
        }
        m_Velocity.x += m_Acceleration.x * dt;
        m_Velocity.y += m_Acceleration.y * dt;
        m_Velocity.z += m_Acceleration.z * dt;
        // Damping is the share of speed lost per second. At 0.5 each unscaled frame keeps about
        // 0.9885, which leaves half after 60 frames. It must not exceed 1, since a negative base
        // with a fractional exponent gives NaN.
        const float keep = std::pow(1.0f - m_Damping, dt);
        m_Velocity.x *= keep;
        m_Velocity.y *= keep;
        m_Velocity.z *= keep;
    }
    // Other objects may have made their own layer current since Draw. EndFrame also runs for a
    // finished effect, but not for a hidden one.
    MakeLayerCurrent();
    m_Forester->EndFrame();
}

void PlixEffect::SetNode(SceneNode* node) {
    // Setting the same node again must not connect the listener twice.
    if (node == GetNode()) return;
    if (m_ListenedNode != nullptr)
        m_ListenedNode->GetTransformChangedSignal().Disconnect(WorldMatrixListener());
    m_ListenedNode = nullptr;
    SceneObj::SetNode(node);
    if (node == nullptr) return;
    // The signal reports later changes only, so the matrix for the present place is computed now.
    // With a null node the last world matrix is kept.
    UpdateWorldMatrix();
    node->GetTransformChangedSignal().Connect(WorldMatrixListener());
    m_ListenedNode = node;
}

void PlixEffect::Start() {
    if (m_Forester != nullptr) m_Forester->Play(-1);
}

void PlixEffect::Stop() {
    if (m_Forester != nullptr) m_Forester->Stop(-1);
    if (m_AutoRemove != 0) RemoveFromScene();
}

void PlixEffect::StopEmission() {
    // Unlike Stop this does not leave the scene; MainUpdate does that once the player has
    // finished, if m_AutoRemove is set.
    if (m_Forester != nullptr) m_Forester->SetEmission(-1, 0, -1);
}

bool PlixEffect::IsFinished() {
    return m_Forester == nullptr || m_Forester->IsFinished(-1) != 0;
}

bool PlixEffect::IsLifeOver() {
    // Before SetLifeTime both values are 0 and this is true, although no timer is running.
    return m_LifeElapsed >= m_LifeTime;
}

void PlixEffect::UpdateWorldMatrix() {
    SceneNode* node = GetNode();
    // Scale and position may be set before there is a node; SetNode then brings the world matrix
    // up to date.
    if (node == nullptr) return;
    // Row vectors: the local matrix acts first.
    D3DXMatrixMultiply(AsD3DX(&m_WorldMatrix), AsD3DX(&m_LocalMatrix), AsD3DX(&node->GetWorldMatrix()));
}

void PlixEffect::SetTimeRate(int32_t dataSet, float rate) {
    if (dataSet != kPlixEveryDataSet) return;
    // A NaN reaching m_LifeElapsed would make its comparison false for good, and the timer would
    // never stop the effect.
    if (!std::isfinite(rate)) {
        VoPrintError("PlixEffect: time rate %f is not a finite number; ignored\n", rate);
        return;
    }
    m_TimeScale = rate;
}

void PlixEffect::SetLifeTime(float frames) {
    // Running out of time also takes the effect out of the scene, and a repeated call starts the
    // count again.
    m_AutoRemove = 1;
    m_LifeTimerOn = 1;
    m_LifeTime = frames;
    m_LifeElapsed = 0.0f;
}

void PlixEffect::SetDrawLayer(int32_t layer) {
    if (m_Forester == nullptr) return;
    m_DrawLayer = layer;
    if (layer != kPlixSoftParticleLayer) return;
    if (SoftParticlesEnabled()) {
        m_Forester->SetNodeFlags(~0u, kPlixSoftParticleFlag, 0);
        KaTextureSurface* depth = RenderChannel_GetDepthTexture(kDepthSourceChannel);
        m_Forester->SetTextureList(depth != nullptr ? xwGetRecordTexture(depth->GetRecord()) : nullptr);
    } else {
        m_Forester->SetNodeFlags(~kPlixSoftParticleFlag, 0, 0);
        // With the technique off the layer stored above is replaced, so GetDrawLayer reports the
        // default layer, not the one asked for.
        m_DrawLayer = kPlixDefaultLayer;
    }
}

void PlixEffect::SetColor(int32_t nodeSelector, uint32_t argb) {
    if (m_Forester != nullptr) m_Forester->SetNodeColor(nodeSelector, argb, -1);
}

int32_t PlixEffect::SetBlastLight(int32_t type, float lifeFrames, uint32_t rgb, float falloffStart,
                                  float falloffEnd) {
    m_BlastLight.type = type;
    // Equal remaining and total restart the fade-in. The light itself reaches the manager in a
    // later MainUpdate.
    m_BlastLight.remaining = lifeFrames;
    m_BlastLight.total = lifeFrames;
    // 0xFF8000 gives red 1.0, green about 0.502 and blue 0; the top byte is ignored.
    m_BlastLight.red = static_cast<float>((rgb >> 16) & 0xFFu) / 255.0f;
    m_BlastLight.green = static_cast<float>((rgb >> 8) & 0xFFu) / 255.0f;
    m_BlastLight.blue = static_cast<float>(rgb & 0xFFu) / 255.0f;
    m_BlastLight.falloffStart = falloffStart;
    m_BlastLight.falloffEnd = falloffEnd;
    return 0;
}

void PlixEffect::SetScale(const KaVector& scale) {
    KaVector position;
    // D3DXMatrixScaling writes the whole matrix, so the translation is saved first and put back
    // afterwards.
    KaMatrixGetTranslation(&position, &m_LocalMatrix);
    D3DXMatrixScaling(AsD3DX(&m_LocalMatrix), scale.x, scale.y, scale.z);
    KaMatrixSetTranslation(&m_LocalMatrix, &position);
    UpdateWorldMatrix();
}

void PlixEffect::SetLocalPosition(const KaVector& position) {
    // The scale does not stretch this offset: at scale 2 a position of 1 still lies one unit from
    // the node, in the node's own space.
    KaMatrixSetTranslation(&m_LocalMatrix, &position);
    UpdateWorldMatrix();
}

void PlixEffect::SetDrawStateOverride(uint16_t value) {
    // Only fields change here; the channel's attribute is touched within Draw.
    m_SortGroupOn = 1;
    m_SortGroup = value;
}
