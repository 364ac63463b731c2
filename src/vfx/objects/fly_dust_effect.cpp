/*
 * Draws one dust effect whose world matrix is worked out anew just before each draw, from the
 * fixed point if one is set and otherwise from the game camera. The free functions reach the
 * single instance through a file-level pointer and do nothing when it is null.
 */
#include "vfx/objects/fly_dust_effect.h"

#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "vfx/objects/scene_effect_helpers.h"

namespace {

FlyDustEffect* g_FlyDust = nullptr;

}  // namespace

FlyDustEffect::FlyDustEffect()
    : PlixEffect(0, DataMgr_GetCameraMotion(kCommonEffectBank, kFlyDustCommonEffect)) {}

FlyDustEffect::~FlyDustEffect() {
    if (g_FlyDust == this) g_FlyDust = nullptr;
}

void FlyDustEffect::EnableFixPos(float x, float y, float z) {
    // Nothing in the class clears this flag, so the cloud stays fixed until it is destroyed and
    // created again.
    m_Fixed = 1;
    m_FixedPosition[0] = x, m_FixedPosition[1] = y, m_FixedPosition[2] = z;
}

KaVector FlyDustEffect::GetPlacedPosition() const {
    const KaMatrix& world = GetWorldMatrix();
    return KaVector{world.m[12], world.m[13], world.m[14], 1.0f};
}

void FlyDustEffect::PreDraw() {
    // Without a fixed point or a camera the cloud goes to the world origin.
    KaVector at{0.0f, 0.0f, 0.0f, 1.0f};
    if (m_Fixed != 0) {
        at = KaVector{m_FixedPosition[0], m_FixedPosition[1], m_FixedPosition[2], 1.0f};
    } else if (KaCamera* camera = SceneEffect_GameCamera()) {
        KaVector eye{}, forward{};
        SceneEffect_ViewOf(camera, &eye, &forward);
        // Eye (0, 10, 0), forward (0, 0, -1), distance 50 and height 5 give (0, 15, -50).
        at = eye.Add(forward.MulScalar(GetTuningNumber("FLYDUST_EFFECT_OFFSET_FROM_PLAYER")));
        at.y += GetTuningNumber("FLYDUST_EFFECT_HEIGHT_OFFSET");
    }
    KaMatrix world;
    KaMatrixIdentity(&world);
    world.m[12] = at.x, world.m[13] = at.y, world.m[14] = at.z;
    // Must precede the base call, which would otherwise work with the previous frame's place.
    SetWorldMatrix(world);
    PlixEffect::PreDraw();
}

FlyDustEffect* FlyDustEffect_Get() {
    return g_FlyDust;
}

void FlyDustEffect_Create() {
    if (g_FlyDust != nullptr || !SceneEffect_HasScene()) return;
    g_FlyDust = new FlyDustEffect();
    g_FlyDust->SetDrawLayer(kFlyDustLayer);
    g_FlyDust->Start();
    SceneEffect_AttachToNewRootNode(g_FlyDust);
}

void FlyDustEffect_Destroy() {
    SceneEffect_RemoveSingle(g_FlyDust);
}

void FlyDustEffect_EnableFixPos(float x, float y, float z) {
    if (g_FlyDust != nullptr) g_FlyDust->EnableFixPos(x, y, z);
}

void FlyDustEffect_SetEnableDraw(int32_t flag) {
    // The flag is not remembered: set before creation, it has no effect on a later cloud.
    if (g_FlyDust != nullptr) g_FlyDust->m_Visible = flag;
}
