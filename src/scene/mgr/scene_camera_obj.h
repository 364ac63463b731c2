// The two scene objects that pose the scene manager's camera nodes: each frame in Main they set
// their node's local matrix to the camera's pose (the inverse of its view matrix), so objects
// hung below the node follow the camera in the same pass.
#pragma once

#include "scene/node/scene_obj.h"

// Follows the game camera of the camera control manager.
class CameraObj : public SceneObj {
public:
    CameraObj() : SceneObj("") {}
    void Main() override;
};

// Follows the camera of camera-table slot 62.
class UICameraObj : public SceneObj {
public:
    UICameraObj() : SceneObj("") {}
    void Main() override;
};
