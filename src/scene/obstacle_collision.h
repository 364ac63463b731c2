// A collision object for bodies that only stand in the way of shots and movement.
#pragma once

#include "scene/collision_obj.h"

class ObstacleCollision : public CollisionObj {
public:
    using CollisionObj::CollisionObj;
};
