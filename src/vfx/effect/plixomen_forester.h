// PlixomenForester: the game's effect player. It places the played trees with a base matrix (or a
// model joint's matrix), queues its draw into the current render environment and answers
// "finished" while a scene-editor gate hides effects.
#pragma once

#include <cstdint>

#include "effect/scene/pxq_play_forester.h"
#include "scenegfx/math/ka_math_types.h"

class KaObject3D;

class PlixomenForester : public PxqPlayForester {
public:
    // Built over the effect host's resource server; a negative joint index follows joint 0.
    explicit PlixomenForester(int32_t jointIndex);
    // Clears the pointer of the draw entry queued last, so that entry draws nothing.
    ~PlixomenForester() override;

    void EraseFinished() override;
    void EndFrame() override;

    void SetBaseMatrix(const KaMatrix& matrix) { m_BaseMatrix = matrix; }
    const KaMatrix& GetBaseMatrix() const { return m_BaseMatrix; }
    int32_t GetJointIndex() const { return m_JointIndex; }
    // Hands the joint's matrix of the model (the base matrix without one) to the root and runs the
    // update pass.
    void FollowJoint(const KaObject3D* model);
    using PxqPlayForester::Draw;
    // Selects light scene 4 and queues one effect-draw entry into the current environment.
    void Draw();
    // 1 while a scene-editor gate hides effects, else whether every tree of the set is done.
    int32_t IsFinished(int32_t dataSetId);

    // The root's time step for the next update pass.
    void SetRootTimeStep(float step);
    float GetRootTimeStep() const;

private:
    KaMatrix m_BaseMatrix;
    int32_t m_JointIndex;
};
