/*
 * Builds effects and places them in the scene tree. Each typed create function constructs its
 * variant and passes it to one shared template, which sets layer and scale, starts it now or
 * through a timer, attaches it to a node and settles who holds the construction reference. The
 * camera entry point adds checker mode, a creation cap and a node in camera space on top of that.
 * A separate helper turns the distance between a point and a channel's camera into a size factor.
 */
#include "vfx/effect/plix_effect_create.h"

#include <cmath>

#include "app/delegate.h"
#include "app/frame_timer.h"
#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "render/render_channel_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/math/ka_matrix.h"
#include "script/api/checked_number.h"
#include "script/api/script_caps.h"
#include "script/check/check_stage_script_mgr.h"
#include "vfx/effect/plix_effect_variants.h"
#include "vfx/timer_obj.h"

namespace {

// 65536 units make a full turn of 360 degrees, so 90 degrees comes to just under 16384.
inline constexpr float kAngleUnitsPerDegree = 182.04443f;

// Starts its effect when it fires. It holds a reference to the effect, so a timer that outlives
// the effect's node never reaches a deleted effect.
class PlixStartTimer : public TimerObj {
public:
    PlixStartTimer(PlixEffect* effect, float delay)
        : TimerObj(K::UTILITY::Delegate0<void>(this, &PlixStartTimer::Fire), delay, 1.0f,
                   SpeederNOGS::GetInstance()),
          m_Effect(effect) {
        // Paired with the Release in the destructor, so the effect stays valid for Fire whichever
        // of the two goes first.
        m_Effect->Grab();
    }
    ~PlixStartTimer() override { m_Effect->Release(); }

private:
    void Fire() { m_Effect->Start(); }
    PlixEffect* m_Effect;
};

SceneNode* NewIdentityNode(SceneNode* parent) {
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    return new SceneNode(parent, identity);
}

// Takes over the construction reference of `effect`. With `out` it passes to the caller; with only
// a parent it is dropped and the node's hold remains; with neither, the returned pointer still
// carries it.
template <class E>
E* Place(E* effect, E** out, SceneNode* parent, int32_t layer, const KaVector& scale, float startDelay) {
    effect->SetDrawLayer(layer);
    effect->SetScale(scale);
    // A delay needs a parent to hang the timer on; without one the effect starts at once, whatever
    // `startDelay` says.
    if (startDelay > 0.0f && parent != nullptr) {
        // The timer gets a child node of its own because a node keeps one object, and the parent's
        // place is needed for the effect below.
        SceneNode* timerNode = NewIdentityNode(parent);
        auto* timer = new PlixStartTimer(effect, startDelay);
        timerNode->Attach(timer);
        // Both construction references are dropped here: the node holds the timer from now on, and
        // the tree holds the node.
        timer->Release();
        timerNode->Release();
    } else {
        effect->Start();
    }
    effect->m_AutoRemove = 1;
    if (parent != nullptr) {
        if (parent->GetObject() == nullptr) {
            parent->Attach(effect);
        } else {
            // A node keeps one object: the caller's stays where it is.
            SceneNode* own = NewIdentityNode(parent);
            own->Attach(effect);
            own->Release();
        }
    } else {
        VoPrintWarning("PlixEffect_Create: no parent node; the effect is not placed");
    }
    if (out != nullptr) {
        *out = effect;  // the construction reference becomes the caller's
    } else if (parent != nullptr) {
        // Must come after the attach above, as until then this is the only reference sure to keep
        // the effect alive.
        effect->Release();
    }
    return effect;
}

}  // namespace

// The product is formed in float and then widened for the range check; `function` and `axis` serve
// only to name the culprit in the message.
int32_t PlixEffect_DegreesToAngle(float degrees, const char* function, const char* axis) {
    return CheckedAngle(static_cast<double>(degrees * kAngleUnitsPerDegree), 0, {function, axis});
}

PlixEffect* PlixEffect_Create(PlixEffect** out, int32_t tag, const PlixEffectData* data, SceneNode* parent,
                              int32_t layer, const KaVector& scale, float startDelay) {
    return Place(new PlixEffect(tag, data), out, parent, layer, scale, startDelay);
}

PlixEffectWithFade* PlixEffectWithFade_Create(PlixEffectWithFade** out, int32_t tag,
                                              const PlixEffectData* data, SceneNode* parent, float totalTime,
                                              float delay, int32_t layer, const KaVector& scale,
                                              float startDelay) {
    return Place(new PlixEffectWithFade(tag, data, totalTime, delay), out, parent, layer, scale, startDelay);
}

PlixEmitter* PlixEmitter_Create(PlixEmitter** out, int32_t tag, const PlixEffectData* data, float lingerTime,
                                SceneNode* parent, int32_t layer, const KaVector& scale, float startDelay) {
    return Place(new PlixEmitter(tag, data, lingerTime), out, parent, layer, scale, startDelay);
}

PlixFollow* PlixFollow_Create(int32_t tag, const PlixEffectData* data, SceneNode* parent, int32_t layer,
                              const KaVector& scale, float startDelay) {
    PlixFollow* held = nullptr;
    // Passing `held` makes Place keep the construction reference, so this function alone decides
    // below whether to drop it.
    PlixFollow* effect = Place(new PlixFollow(tag, data), &held, parent, layer, scale, startDelay);
    // Without a parent nothing else holds it: the caller's pointer is the only reference.
    if (parent != nullptr) held->Release();
    return effect;
}

// Order matters: checker mode returns before touching the scene, and the camera and cap tests come
// before the node is allocated, so a refusal leaves nothing to undo.
void PlixEffect_CreateAtCamera(int32_t bank, int32_t index, float x, float y, float z, float rx, float ry,
                               float rz, float life) {
    if (CheckStageScriptMgr_IsEnabled()) {
        CheckStageScriptMgr_CheckBankLoaded(bank);
        return;
    }
    SceneNode* cameraNode = SceneMgr_GetCameraNode();
    if (cameraNode == nullptr) return;
    if (!ScriptCaps_Admit(ScriptCreation::Effect, "CameraCreateEffect", PlixEffect::GetLiveCount())) return;
    const KaVector position{x, y, z, 1.0f};
    const SceneNodeRotation rotation{PlixEffect_DegreesToAngle(rx, "CameraCreateEffect", "rx"),
                                     PlixEffect_DegreesToAngle(ry, "CameraCreateEffect", "ry"),
                                     PlixEffect_DegreesToAngle(rz, "CameraCreateEffect", "rz")};
    auto* node = new SceneNode(cameraNode, position, rotation);
    PlixEffect* effect = nullptr;
    PlixEffect_Create(&effect, 0, DataMgr_GetCameraMotion(bank, index), node, 11,
                      KaVector{1.0f, 1.0f, 1.0f, 1.0f}, 0.0f);
    // Replaces the time scaler so that game speed does not affect the effect. It is set while the
    // local reference still guarantees the pointer.
    effect->m_TimeScaler = SpeederNOGS::GetInstance();
    effect->m_AutoRemove = 1;
    effect->SetLifeTime(life);
    // Neither pointer may be used after these two calls; the scene tree is what keeps node and
    // effect from here on.
    node->Release();
    effect->Release();
}

void CameraCreateEffect(int32_t bank, int32_t index, float x, float y, float z, float life) {
    PlixEffect_CreateAtCamera(bank, index, x, y, z, 0.0f, 0.0f, 0.0f, life);
}

// With near 100, far 300 and base 2, a distance of 50 gives 1, 100 gives 2, 200 gives 3 and 400
// gives 4.
float CalcScaleByCameraDistance(const KaVector& position, int32_t channel, float farDistance,
                                float nearDistance, float base) {
    KaEnv* env = RenderChannel_GetEnv(channel);
    if (env == nullptr || env->GetCamera() == nullptr || env->GetScreen() == nullptr) return 0.0f;
    KaVector eye{};
    env->GetCamera()->GetPosition(&eye);
    const float dx = position.x - eye.x, dy = position.y - eye.y, dz = position.z - eye.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // A near distance of 0 can never exceed d, so this division is not reached with a zero
    // divisor.
    if (nearDistance > d) return base * d / nearDistance;
    if (d > farDistance) return 2.0f * base;
    // Reaching this line with d above near and not above far means far is greater than near, so
    // the divisor is positive.
    if (d > nearDistance) return (1.0f + (d - nearDistance) / (farDistance - nearDistance)) * base;
    return base;
}
