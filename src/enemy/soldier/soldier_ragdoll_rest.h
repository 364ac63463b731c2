// The automated-test mode's record of where a soldier's ragdoll ends up: one log line a ragdoll,
// when it first comes to rest or, when it is torn down before that, at its removal, with the height
// of its lowest point over the stage ground straight below it. A run's log thereby shows whether
// the ragdolls come to lie on the ground rather than falling through it.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class RigidBody;

using SoldierRagdollBodies = std::map<int32_t, RigidBody*>;

// The height of the bodies' lowest point (their bounding boxes' lowest y) over the first stage
// ground or polygon below them, cast straight down from above their highest point at the lowest
// body's centre. False when there are no bodies, no world or no ground below.
bool SoldierRagdollHeightOverGround(const SoldierRagdollBodies& bodies, float* height);

// True when every body sleeps or moves and turns slower than its own sleeping thresholds (the
// physics library's measure of a body at rest); false for no bodies.
bool SoldierRagdollIsStill(const SoldierRagdollBodies& bodies);
// Frames a ragdoll stays still before it counts as at rest: longer than a body dropped from rest
// stays below the soldiers' linear threshold (1.6) in free fall (about ten frames), so that only a
// ragdoll that lies on something comes to rest.
inline constexpr int32_t kSoldierRagdollRestFrames = 20;

// "enemy ID ragdoll at rest H above the ground" and the like; "enemy ID blasted ragdoll ..." for
// a ragdoll an explosion wave started (from the standing body it struck, pushed as one piece).
std::string SoldierRagdollRestLine(int32_t enemyId, bool atRest, bool hasGround, float height, bool blasted = false);

class SoldierRagdollRestLog {
public:
    // A ragdoll of the enemy with this script id was built: its one line is still to come.
    void Start(int32_t enemyId, bool blasted = false) {
        m_EnemyId = enemyId;
        m_Blasted = blasted;
        m_Pending = true;
        m_StillFrames = 0;
    }
    // Each frame while the ragdoll is on: the line once it has been still for the rest frames.
    void Watch(const SoldierRagdollBodies& bodies);
    // Before its bodies are torn down: the line now unless it came already.
    void TornDown(const SoldierRagdollBodies& bodies);

private:
    void Report(const SoldierRagdollBodies& bodies, bool atRest);
    int32_t m_EnemyId = -1;
    int32_t m_StillFrames = 0;
    bool m_Pending = false;
    bool m_Blasted = false;
};
