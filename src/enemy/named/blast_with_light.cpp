/*
 * Places a one-off blast effect in the world and gives it a light read from script globals. The
 * spawn builds a node at the position, creates the effect on it, sets clock and light, then drops
 * its own references to both. The returned pointer is therefore borrowed, and a caller that keeps
 * it needs a reference of its own.
 */
#include "enemy/named/blast_with_light.h"

#include <cmath>

#include "app/frame_timer.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_create.h"

namespace {
constexpr int32_t kBlastEffect = 253;
constexpr int32_t kBlastLayer = 13;
}  // namespace

uint32_t BlastLightColour(float value) {
    // Tested before the cast, since converting a NaN or out-of-range float to an integer is
    // undefined. The limit is 0xFFFFFF: 16711680.0 passes and becomes 0xFF0000.
    if (!std::isfinite(value) || value < 0.0f || value > 16777215.0f) return 0;
    return static_cast<uint32_t>(value);
}

PlixEffect* SpawnBlastWithLight(const D3DXVECTOR3& at, bool realTime) {
    SceneNode* root = SceneMgr_GetRootNode();
    const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, kBlastEffect);
    // Both lookups are checked before anything is allocated, so this early return has nothing to
    // release.
    if (root == nullptr || data == nullptr) return nullptr;
    KaMatrix place;
    KaMatrixIdentity(&place);
    place.m[12] = at.x;
    place.m[13] = at.y;
    place.m[14] = at.z;
    auto* node = new SceneNode(root, place);
    PlixEffect* effect = nullptr;
    PlixEffect_Create(&effect, 0, data, node, kBlastLayer, KaVector{1.0f, 1.0f, 1.0f, 1.0f}, 0.0f);
    if (effect != nullptr) {
        if (realTime) effect->m_TimeScaler = SpeederNOGS::GetInstance();
        effect->SetBlastLight(1, GetTuningNumber("BLAST_LIGHT_FRAME"),
                              BlastLightColour(GetScriptGlobalNumber("BLAST_LIGHT_COLOR")),
                              GetTuningNumber("BLAST_LIGHT_FALLOFF_START"),
                              GetTuningNumber("BLAST_LIGHT_FALLOFF_END"));
        effect->Release();
    }
    // Released outside the branch, so the node's creation reference is also given up when no
    // effect was made.
    node->Release();
    return effect;
}
