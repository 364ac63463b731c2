// The game's ways of putting an effect into the scene, and the size factor callers apply to an
// effect by its distance to the camera.
#pragma once

#include <cstdint>

#include "scenegfx/math/ka_math_types.h"
#include "vfx/effect/effect_data.h"

class PlixEffect;
class PlixEffectWithFade;
class PlixEmitter;
class PlixFollow;
class SceneNode;

// Each builds the effect, gives it the layer and scale, starts it at once or after `startDelay`
// real-time frames, sets auto-remove and attaches it to the parent (under a new child node when
// the parent already holds an object). *out (when given) holds one counted reference that the
// caller releases; the result is the effect. Without a parent the effect is not attached.
PlixEffect* PlixEffect_Create(PlixEffect** out, int32_t tag, const PlixEffectData* data, SceneNode* parent,
                              int32_t layer, const KaVector& scale, float startDelay);
PlixEffectWithFade* PlixEffectWithFade_Create(PlixEffectWithFade** out, int32_t tag,
                                              const PlixEffectData* data, SceneNode* parent, float totalTime,
                                              float delay, int32_t layer, const KaVector& scale,
                                              float startDelay);
// lingerTime: frames the trees stay after the emitter stopped or lost its node.
PlixEmitter* PlixEmitter_Create(PlixEmitter** out, int32_t tag, const PlixEffectData* data, float lingerTime,
                                SceneNode* parent, int32_t layer, const KaVector& scale, float startDelay);
// No reference for the caller: the node holds the effect.
PlixFollow* PlixFollow_Create(int32_t tag, const PlixEffectData* data, SceneNode* parent, int32_t layer,
                              const KaVector& scale, float startDelay);

// An effect of resource (bank, index) in camera space, in real time, for `life` frames. Checker
// mode only checks the bank.
void PlixEffect_CreateAtCamera(int32_t bank, int32_t index, float x, float y, float z, float rx, float ry,
                               float rz, float life);
// PlixEffect_CreateAtCamera without a turn.
void CameraCreateEffect(int32_t bank, int32_t index, float x, float y, float z, float life);
inline void PlixEffect_CreateAtCameraPos(int32_t bank, int32_t index, float x, float y, float z, float life) {
    CameraCreateEffect(bank, index, x, y, z, life);
}

// base x d / near nearer than near, base at near, growing to 2 x base at far, 2 x base beyond;
// 0 when the channel has no camera or no screen.
float CalcScaleByCameraDistance(const KaVector& position, int32_t channel, float farDistance,
                                float nearDistance, float base);

// Degrees to 16-bit angle units. A turn that is not finite or does not fit is refused with a
// message naming the function and the axis, and 0 (no turn) is kept.
int32_t PlixEffect_DegreesToAngle(float degrees, const char* function = "PlixEffect",
                                  const char* axis = "angle");
