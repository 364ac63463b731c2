/*
 * Turns a mark's HUD point into an effect in front of the UI camera. A caller fills a request with
 * UIAttackMarkEffect_Place, may add a packed colour from UIAttackMarkEffect_Tint, and passes it to
 * UIAttackMarkEffect_Spawn, which hands it to the installed creator or else builds a node and a
 * fading effect. The creator pointer is the one piece of state kept between calls.
 */
#include "ui/attackmark/ui_attack_mark_effect.h"

#include "app/frame_timer.h"
#include "game/data_mgr.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "ui/attackmark/ui_attack_mark_int.h"
#include "ui/ui_view_direction.h"
#include "vfx/effect/plix_effect_create.h"
#include "vfx/effect/plix_effect_variants.h"

namespace {

constexpr int32_t kEffectBank = 2;
constexpr int32_t kEffectLayer = 67;
constexpr float kFadeTotal = 30.0f;
constexpr float kFadeDelay = 15.0f;

UIAttackMarkEffectCreator g_Creator = nullptr;

// The mask keeps the low byte and does not clamp, so components belong in 0 to 1: 2.0 becomes 510
// and then 254.
uint32_t ColourByte(float c) { return static_cast<uint32_t>(UIAttackMark_ToInt(c * 255.0f)) & 0xFFu; }

}  // namespace

void UIAttackMarkEffect_SetCreator(UIAttackMarkEffectCreator creator) { g_Creator = creator; }

uint32_t UIAttackMarkEffect_Tint(float r, float g, float b) {
    return 0xFF000000u | (ColourByte(r) << 16) | (ColourByte(g) << 8) | ColourByte(b);
}

bool UIAttackMarkEffect_Place(int32_t entry, float screenX, float screenY, float distance,
                              UIAttackMarkEffectRequest* out) {
    KaVector direction{};
    // Without a direction the request stays untouched; on success its tint fields keep what the
    // caller set.
    if (!UI_ScreenToViewDirection(screenX, screenY, &direction)) return false;
    out->entry = entry;
    out->translation = KaVector{direction.x * distance, direction.y * distance, direction.z * distance, 1.0f};
    return true;
}

void UIAttackMarkEffect_Spawn(const UIAttackMarkEffectRequest& request) {
    if (g_Creator != nullptr) {
        g_Creator(request);
        return;
    }
    SceneNode* cameraNode = SceneMgr_GetUICameraNode();
    if (cameraNode == nullptr) return;
    auto* node = new SceneNode(cameraNode, request.translation, SceneNodeRotation{});
    PlixEffectWithFade* effect = nullptr;
    PlixEffectWithFade_Create(&effect, 0, DataMgr_GetCameraMotion(kEffectBank, request.entry), node, kFadeTotal,
                              kFadeDelay, kEffectLayer, KaVector{1.0f, 1.0f, 1.0f, 1.0f}, 0.0f);
    if (effect != nullptr) {
        effect->m_TimeScaler = SpeederNOGS::GetInstance();
        effect->m_TimeScale = 1.0f;
        effect->SetScale(KaVector{1.0f, 1.0f, 1.0f, 1.0f});
        if (request.tinted) effect->SetColor(-1, request.argb);
        effect->Release();
    }
    // Drops the reference held here since the new; it must come after the effect has been given
    // the node, and runs even when no effect was created.
    node->Release();
}
