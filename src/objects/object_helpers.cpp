#include "objects/object_helpers.h"

#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_random.h"
#include "sound/sound_mgr.h"

SceneNode* NewSceneNodeWithMatrix(SceneNode* parent, const KaMatrix& matrix) {
    return new SceneNode(parent, matrix);
}

void PlaySoundRandomOf4(const int32_t cues[4], float volume) {
    SoundMgr_PlaySE(cues[KaMathRandInt(4)], volume);
}
