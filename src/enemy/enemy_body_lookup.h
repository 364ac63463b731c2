// The enemy behind a body that a player's cast reached, and what the lock probe asks of it.
#pragma once

class Enemy;
class RigidBody;

// The enemy whose body-part collision owns the body; null for a body of no enemy.
Enemy* Enemy_FromBody(const RigidBody* body);
// The enemy counts towards the players' hits. The record keeps no flag that excludes an enemy
// from the hits yet, so every enemy counts; false for null.
bool Enemy_CountsForHits(const Enemy* enemy);
