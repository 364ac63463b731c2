// The spark a player's shot leaves on a shootable object: an effect of the common package chosen
// by the distance to the camera (and a random draw), on a node under the hit collision's node
// that turns the effect's up axis onto the surface normal, delayed by the bullet's flight.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3dx_math.h"

class SceneNode;
class Speeder;
struct Contact;

// Distance from the game camera's eye.
float DistanceToCamera(const D3DXVECTOR3& point);
// Item 251 nearer than 6.5, else 244, 250 or 252 for a draw (0-99) below 34, below 67, or above.
int32_t HitSparkEffectItem(float distance, int32_t draw);
// ENEMY_HIT_EFFECT_DELAY_FRAME x distance / 50.
float HitSparkDelay(float distance);
// The local matrix of the spark node: identity turned from (0, 1, 0) onto the hit normal, at the
// hit point, both taken into the body's local space.
void HitSparkLocalMatrix(const D3DXMATRIX& bodyWorld, const Contact& contact, D3DXMATRIX* out);
// Spawns the spark under `collisionNode`; returns the delay. *nodeOut (when given) holds a
// reference to the new node for the caller to release; null without a collision node. A clock,
// when given, replaces the effect's game-speed clock.
float SpawnHitSpark(SceneNode* collisionNode, const D3DXMATRIX& bodyWorld, const Contact& contact,
                    SceneNode** nodeOut = nullptr, const Speeder* clock = nullptr);
