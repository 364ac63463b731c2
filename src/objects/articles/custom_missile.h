// CustomMissile: the small missile a boss form fires from one of its parts. A plain entity (no
// hit points, body or marks): it steps 0.1 ahead, then toward the camera, then ahead again, one
// step per update whatever the frame delta, and then hides.
#pragma once

#include <cstdint>

#include "scene/entity/entity_obj.h"

// What the boss hands the missile: its start matrix and eight values the missile does not use.
struct CustomMissileLaunch {
    KaMatrix start;
    uint32_t unused[8];
};

class CustomMissile : public EntityObj {
public:
    static constexpr float kStep = 0.1f;
    enum Phase : int32_t { kAhead = 1, kTowardCamera = 2, kAheadAgain = 3, kHidden = 4 };

    // On a new node under the scene root at the start matrix. The creation reference is the
    // creator's; it releases it when done.
    explicit CustomMissile(CustomMissileLaunch launch);

    // The phases only; the entity's own motion update does not run.
    void Main() override { StepPhase(); }

    // Model node 0 moved a tenth of the way toward the camera node.
    virtual void ApproachCameraModelNode();
    virtual void StepPhase();
    virtual void MoveForward();
    virtual void MoveTowardCamera();
    virtual void MoveForwardAgain() { MoveForward(); }

    int32_t GetPhase() const { return m_Phase; }
    const KaMatrix& GetStartMatrix() const { return m_Start; }

private:
    // The node's world position moved `kStep` along the unit direction.
    void StepAlong(const KaVector& direction);

    KaMatrix m_Start;
    float m_Durations[3] = {1.0f, 1.0f, 1.0f};
    float m_Counters[3] = {0.0f, 0.0f, 0.0f};
    int32_t m_Phase = kAhead;
};
