// The tower boss's routine that its thunder attack calls.
#pragma once

// A TowerThunderBullet (common effect 281) at the camera-space image of the world point (x, y, z),
// on a new node under the camera node, flying `duration` frames and dealing `damage` to both
// players on arrival. Nothing without the camera node.
void Tower_FireThunderBullet(float x, float y, float z, float duration, float damage);
