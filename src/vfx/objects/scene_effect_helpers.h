// Helpers of the small scene effects that stage scripts switch on: their own nodes under the
// scene root, common effects started there, the single-instance remove, and the game camera's
// viewing axes.
#pragma once

#include <cstdint>

#include "scenegfx/math/ka_math_types.h"

class PlixEffect;
class SceneNode;
class SceneObj;
class KaCamera;

inline constexpr int32_t kSceneEffectCameraSlot = 9;

// The scene root exists.
bool SceneEffect_HasScene();
// A new node under the scene root with an identity local matrix (the caller holds the
// construction reference), or null without a scene.
SceneNode* SceneEffect_NewRootNode();
// Attaches the object to a new node under the root and drops the node reference; false (nothing
// attached) without a scene.
bool SceneEffect_AttachToNewRootNode(SceneObj* object);
// A started effect of common effect `entry` with the time scale, on a node of its own under the
// root; the caller holds the construction reference. Null without a scene.
PlixEffect* SceneEffect_StartCommon(int32_t entry, float timeScale);
// Takes the effect off the scene and drops the caller's reference; null is ignored.
void SceneEffect_Drop(PlixEffect*& effect);
// Marks the instance's node dead, releases the global's reference and clears it.
void SceneEffect_RemoveInstance(SceneObj* instance);
template <class T>
void SceneEffect_RemoveSingle(T*& global) {
    if (global == nullptr) return;
    T* instance = global;
    global = nullptr;
    SceneEffect_RemoveInstance(instance);
}

// The game camera, or null.
KaCamera* SceneEffect_GameCamera();
// v / |v| on x, y and z; a zero vector stays zero.
KaVector SceneEffect_Normalize(const KaVector& v);
// Eye and unit viewing direction of the camera.
void SceneEffect_ViewOf(KaCamera* camera, KaVector* eye, KaVector* forward);
// Moves the node to the point (w = 1); nothing without a node.
void SceneEffect_Place(SceneNode* node, const KaVector& at);
