// What the light-gun variants share beyond the base gun: effects on new binders at a form's body
// parts, muzzle flashes sized by their distance to the camera, and the looping firing sound.
#pragma once

#include <cstdint>

#include "scenegfx/math/ka_math_types.h"

class EnemyForm;
class EntityNodeBinder;
class PlixEffect;
class SceneNode;
class SceneObj;

// A binder on the part's model node with local matrix `local`; the caller holds one reference.
// Null without the part's entity or its node.
EntityNodeBinder* NewBodyPartBinder(EnemyForm* form, int32_t bodyPart, const KaMatrix& local);
// The part's own offset matrix, then a move by `move` (in the part's frame).
KaMatrix BodyPartOffsetMoved(EnemyForm* form, int32_t bodyPart, const KaVector& move);

// Common effect `effect` started on `parent` in draw layer 11, removing itself when finished. The
// result carries one reference for the caller (null without a parent or the effect data).
PlixEffect* StartCommonEffect(SceneNode* parent, int32_t effect, const KaVector& scale);
// The same on a new binder at the body part with local matrix `local`.
PlixEffect* StartCommonEffectAtBodyPart(EnemyForm* form, int32_t bodyPart, const KaMatrix& local, int32_t effect,
                                        const KaVector& scale);
// Stops the effect and drops the reference; the pointer becomes null.
void StopAndDropEffect(PlixEffect*& effect);
// As StopAndDropEffect, and takes the effect out of the scene.
void StopRemoveAndDropEffect(PlixEffect*& effect);
// True when the effect has played its data to the end (or was never there).
bool EffectHasFinished(PlixEffect* effect);

// The flash size at a world position: base x d / near below the near distance, growing to
// 2 x base at the far distance and beyond (VOIDSHRIEK_MUZZLE_FLASH_* keys, render channel 11).
float MuzzleFlashSizeAt(const KaVector& position);
// One of cues 0x10004..0x10007 on the port.
void PlayLoopingFireSound(int32_t port, float volume);

// A real-time flash of the common effect on a new node under the gun's node at `at`, scaled.
void StartRealTimeFlash(SceneNode* gunNode, int32_t effect, const KaVector& at, float scale);
// Puts a tracer on a new node under the scene root and drops the creating reference.
void LaunchTracer(SceneObj* bullet);
// 0.2 units out of the muzzle along +Y in the real shot's camera-space frame.
KaVector RealShotStart(const KaMatrix& cameraFrame);
// The gun's world matrix applied to a point and to a direction.
KaVector GunPoint(SceneNode* gunNode, const KaVector& point);
KaVector GunDirection(SceneNode* gunNode, const KaVector& direction);
// A flash of the common effect on a new binder at the body part (local matrix `local`), scaled by
// MuzzleFlashSizeAt the binder's world position. One reference for the caller, or null.
PlixEffect* StartSizedFlashAtBodyPart(EnemyForm* form, int32_t bodyPart, const KaMatrix& local, int32_t effect);
// The camera-space aim point of a fixed real shot: (-0.2..0.2, -0.1..0.1, 0).
KaVector RandomNearAimPoint();
// A real-time effect of the common bank on a new node under the scene root at `point` (no
// rotation), removing itself after `life` frames.
void SpawnTimedEffectAt(const KaVector& point, int32_t effect, float life);
