/*
 * Keeps one effect at the camera's position by rewriting its node's local matrix on each Main.
 * Offset and size are read at construction, so later tuning changes reach only a newly created
 * instance. g_Paper holds the construction reference until PaperEffect_Remove.
 */
#include "vfx/objects/paper_effect.h"

#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "vfx/objects/scene_effect_helpers.h"

namespace {

PaperEffect* g_Paper = nullptr;

}  // namespace

PaperEffect::PaperEffect()
    : PlixEffect(0, DataMgr_GetCameraMotion(kCommonEffectBank, kPaperCommonEffect)),
      m_OffsetY(GetTuningNumber("PAPER_EFFECT_OFFSET_Y")),
      m_Size(GetTuningNumber("PAPER_EFFECT_SIZE")) {}

PaperEffect::~PaperEffect() {
    if (g_Paper == this) g_Paper = nullptr;
}

void PaperEffect::Main() {
    SceneNode* node = GetNode();
    if (node == nullptr) return;
    KaVector eye{0.0f, 0.0f, 0.0f, 1.0f};
    // A result of 0 puts the eye at the origin, whatever the call left in it.
    if (CamCtrlMgr_GetCameraPos(&eye) == 0) eye = KaVector{0.0f, 0.0f, 0.0f, 1.0f};
    KaMatrix local;
    KaMatrixIdentity(&local);
    // The diagonal scales evenly and elements 12 to 14 move: size 2, offset 3 and eye (1, 10, 5)
    // give a doubled effect at (1, 7, 5).
    local.m[0] = local.m[5] = local.m[10] = m_Size;
    local.m[12] = eye.x, local.m[13] = eye.y - m_OffsetY, local.m[14] = eye.z;
    node->SetLocalMatrix(local);
}

PaperEffect* PaperEffect_Get() {
    return g_Paper;
}

void PaperEffect_Create() {
    if (g_Paper != nullptr || !SceneEffect_HasScene()) return;
    g_Paper = new PaperEffect();
    SceneEffect_AttachToNewRootNode(g_Paper);
    g_Paper->Start();
}

void PaperEffect_Remove() {
    SceneEffect_RemoveSingle(g_Paper);
}
