// One-line scene and sound helpers of the gameplay objects.
#pragma once

#include <cstdint>

#include "scenegfx/math/ka_math_types.h"

class SceneNode;

// A new scene node under the parent with that local matrix; the caller holds its reference.
SceneNode* NewSceneNodeWithMatrix(SceneNode* parent, const KaMatrix& matrix);
// Plays one of the four cues, chosen by KaMathRandInt(4).
void PlaySoundRandomOf4(const int32_t cues[4], float volume);
