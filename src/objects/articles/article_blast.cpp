/*
 * Creates explosion effects in the scene and plays their sounds by camera distance.
 * ArticleBlast_Spawn hangs an effect on a new node under the scene root, then applies the clock,
 * drift, size and light asked for in the ArticleBlast; the burst light is the same path with fixed
 * settings. Sound takes a separate route, from distance to volume, so callers who want both must
 * ask for both.
 */
#include "objects/articles/article_blast.h"

#include <algorithm>
#include <cmath>

#include "game/script_globals.h"
#include "objects/common/blast_light.h"
#include "objects/object_helpers.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/entity/entity_obj.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect_create.h"
#include "app/frame_timer.h"
#include "game/data_mgr.h"
#include "scenegfx/math/ka_matrix.h"

namespace {

constexpr int32_t kBlastScaleChannel = 11;
constexpr int32_t kBurstLightEffect = 162;
constexpr int32_t kBurstLightLayer = 11;

}  // namespace

float ArticleBlast_DistanceToCamera(const KaVector& at) {
    KaVector eye{0.0f, 0.0f, 0.0f, 1.0f};
    CamCtrlMgr_GetCameraPos(&eye);
    const float dx = at.x - eye.x, dy = at.y - eye.y, dz = at.z - eye.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float ArticleBlast_Volume(float distance) {
    // The volume is full up to a distance of 30, where the exponent is 0; at 430 the exponent is
    // -0.05 * 400 / 20 = -1, which gives 0.1. The clamp stops nearer sounds from rising above 1.
    return std::clamp(std::pow(10.0f, -0.05f * (distance - 30.0f) / 20.0f), 0.0f, 1.0f);
}

void ArticleBlast_PlaySound(int32_t sound, const KaVector& at) {
    SoundMgr_PlaySE(sound, ArticleBlast_Volume(ArticleBlast_DistanceToCamera(at)));
}

PlixEffect* ArticleBlast_Spawn(const KaMatrix& at, const ArticleBlast& blast) {
    SceneNode* root = SceneMgr_GetRootNode();
    if (root == nullptr || blast.effect == nullptr) return nullptr;
    SceneNode* node = NewSceneNodeWithMatrix(root, at);
    const float s = blast.startScale;
    PlixEffect* effect =
        PlixEffect_Create(nullptr, 0, blast.effect, node, blast.layer, KaVector{s, s, s, 1.0f}, 0.0f);
    node->Release();  // the root keeps it
    if (effect == nullptr) return nullptr;
    if (blast.clock != nullptr) effect->m_TimeScaler = blast.clock;
    if (blast.driftEntity != nullptr) {
        // An entity without a motion leaves this at zero, so the effect stays where it was
        // spawned.
        KaVector v{0.0f, 0.0f, 0.0f, 1.0f};
        if (blast.driftEntity->GetMotion() != nullptr)
            blast.driftEntity->GetMotionNodeVelocity(&v, blast.driftNode);
        // The lower limit of 1 keeps the divisions below away from zero.
        const float frames = std::max(GetTuningNumber("BLAST_SPEED_REDUCTION_FRAME"), 1.0f);
        effect->m_Velocity = KaVector{v.x, v.y, v.z, 1.0f};
        // The opposite acceleration cancels the velocity after the tuned time at 60 frames a
        // second: a speed of 3 over 30 frames gives -6, which reaches zero after 0.5 seconds.
        effect->m_Acceleration =
            KaVector{-v.x / frames * 60.0f, -v.y / frames * 60.0f, -v.z / frames * 60.0f, 1.0f};
    }
    if (blast.scaleByDistance) {
        // Elements 12 to 14 of the matrix are its translation, the point the camera distance is
        // measured to.
        const KaVector position{at.m[12], at.m[13], at.m[14], 1.0f};
        const float size = CalcScaleByCameraDistance(
            position, kBlastScaleChannel, GetTuningNumber("ENEMY_EXPLODE_MAX_SIZE_REFERENCE_DISTANCE"),
            GetTuningNumber("ENEMY_EXPLODE_MIN_SIZE_REFERENCE_DISTANCE"), 1.0f);
        effect->SetScale(KaVector{size, size, size, 1.0f});
    }
    if (blast.blastLight) {
        SetTunedBlastLight(effect);
    }
    return effect;
}

void ArticleBlast_SpawnBurstLight(const KaVector& at) {
    KaMatrix m;
    KaMatrixIdentity(&m);
    m.m[12] = at.x;
    m.m[13] = at.y;
    m.m[14] = at.z;
    // The drift entity and the light flag keep their defaults, so the burst stands still and is
    // lit.
    ArticleBlast light;
    light.effect = DataMgr_GetCameraMotion(kCommonEffectBank, kBurstLightEffect);
    light.layer = kBurstLightLayer;
    light.startScale = 1.0f;
    light.scaleByDistance = false;
    light.clock = SpeederNOGS::GetInstance();
    ArticleBlast_Spawn(m, light);
}
