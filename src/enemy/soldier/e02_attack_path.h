// The E02's charge: a path modifier on its own node under the form's node freezes the enemy's path
// motion, moves the path entity's node by offsets from the frozen path point along a curve authored
// in camera space, hands the enemy a matching fixed velocity, cues the knife swing shortly before
// it arrives and then removes the enemy (types 2 and 10) or lets its path run on from where it
// would have been (type 4). AttackPathModifier rushes in on a Hermite curve; AttackPathModifierJ
// jumps in on a straight line with a rise and a fall, falling back to the curve when the form's
// attack type changes during the approach.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/delegate.h"
#include "platform/d3d9/d3dx_math.h"
#include "scene/node/scene_obj.h"

class Enemy;
class EnemyForm_E02;

// Derivative of HermiteInterpolate with respect to s.
D3DXVECTOR3* HermiteTangent(D3DXVECTOR3* out, const D3DXVECTOR3* p0, const D3DXVECTOR3* t0, const D3DXVECTOR3* p1,
                            const D3DXVECTOR3* t1, float s);
// The eased approach parameter (u^2 + 0.5 u) / 1.5.
float EaseApproach(float u);
// The rows of m times v: (v.x, v.y, v.z) x m (row-vector convention).
D3DXVECTOR3 Matrix3TransformRow(const float m[3][3], const D3DXVECTOR3& v);
// "E02_<id>" into out; false (out empty) when it does not fit.
bool FormatE02Key(char* out, size_t size, int32_t enemyId);
// The Lua number of "E02_<id>" (0 when absent or when the key cannot be formed).
float GetE02KeyNumber(int32_t enemyId);

class AttackPathModifier : public SceneObj {
public:
    // Phases of the charge.
    enum Phase : int32_t { kFinished = 0, kApproach = 1, kAttacking = 2, kExit = 3 };

    // On a new node under the form's node; the node holds one reference and the caller the other.
    AttackPathModifier(Enemy* enemy, EnemyForm_E02* form);
    ~AttackPathModifier() override;

    void Main() override;

    // Lengths of the three phases in frames; each total equals its time left. A value that is not
    // finite counts as 0 (the phase is over at once).
    void SetTimes(float approach, float attacking, float exit);

    EnemyForm_E02* GetForm() const { return m_Form; }
    int32_t GetPhase() const { return m_Phase; }
    int32_t GetAttackType() const { return m_AttackType; }
    bool IsCueFired() const { return m_CueFired != 0; }
    bool IsSwordSwitched() const { return m_SwordSwitched != 0; }
    float GetTimeLeft(int32_t phase) const { return InPhaseRange(phase) ? m_TimeLeft[phase - 1] : 0.0f; }
    float GetTotalTime(int32_t phase) const { return InPhaseRange(phase) ? m_TotalTime[phase - 1] : 0.0f; }
    const D3DXVECTOR3& GetPathPoint() const { return m_PathPoint; }
    const D3DXVECTOR3& GetReturnPoint() const { return m_ReturnPoint; }
    const D3DXVECTOR3& GetCurveStart() const { return m_CurveStart; }
    const D3DXVECTOR3& GetCurveEnd() const { return m_CurveEnd; }
    const D3DXVECTOR3& GetStartTangent() const { return m_StartTangent; }
    const D3DXVECTOR3& GetEndTangent() const { return m_EndTangent; }
    float GetPathFrame() const { return m_PathFrame; }
    float GetTurnAngle() const { return m_TurnAngle; }
    void SetCurveEndX(float x) { m_CurveEnd.x = x; }

    // The listener the form's destruction signal calls.
    K::UTILITY::Delegate0<void> FormDestroyedListener();
    K::UTILITY::Delegate0<void> EnemyDestroyedListener();

protected:
    static bool InPhaseRange(int32_t phase) { return phase >= 1 && phase <= 3; }
    void Attach();
    void SetupPath();
    // Shared construction steps: the path point, the freeze, the curve start and end.
    void FreezeOnPath();
    void ReadApproachTangents(bool curved);
    // The path entity's node gets Q - P0 (height dropped unless given).
    virtual void PlaceAt(const D3DXVECTOR3& worldPoint, const float* height);
    void PlaceAtCamera(const D3DXVECTOR3& cameraPoint);
    void SetFixedVelocity(const D3DXVECTOR3& cameraDirection);
    void UpdateApproach(float dt);
    void UpdateAttacking(float dt);
    void UpdateExit(float dt);
    // Attacking phase per type (types 2 and 4 drift the knife point).
    virtual void AttackingStep();
    virtual void EnterExit();
    virtual void ExitStep(float u);
    virtual void Finish();
    void OnFormDestroyed();
    void OnEnemyDestroyed();
    void CheckSwordSwitch();
    static bool ReadView(D3DXMATRIX* view, D3DXMATRIX* inverse);

    Enemy* m_Enemy;
    EnemyForm_E02* m_Form;
    int32_t m_CueFired = 0;
    int32_t m_SwordSwitched = 0;
    float m_TimeLeft[3] = {-1.0f, -1.0f, -1.0f};
    float m_TotalTime[3] = {-1.0f, -1.0f, -1.0f};
    D3DXVECTOR3 m_PathPoint{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_ReturnPoint{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_CurveStart{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_CurveEnd{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_StartTangent{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_EndTangent{0.0f, 0.0f, 0.0f};
    float m_PathFrame = 0.0f;
    int32_t m_AttackType = 0;
    int32_t m_Phase = kApproach;
    float m_AttackingXVelocity = 0.0f;
    float m_AttackingZVelocityFirst = 0.0f;
    float m_AttackingZVelocitySecond = 0.0f;
    float m_AttackingSecondTime = 0.0f;
    float m_TurnAngle = 0.0f;
    // This update's view and its inverse.
    D3DXMATRIX m_View;
    D3DXMATRIX m_ViewInverse;

    struct JumpTag {};
    AttackPathModifier(Enemy* enemy, EnemyForm_E02* form, JumpTag);
};

class AttackPathModifierJ : public AttackPathModifier {
public:
    AttackPathModifierJ(Enemy* enemy, EnemyForm_E02* form);

    void Main() override;

    // The jump-in time T: the straight-line velocity (B - A) / T and the rise and fall constants.
    // A zero T, rise or fall length leaves the constants of that stretch at 0.
    void SetJumpInTime(float time);

    const D3DXVECTOR3& GetLineVelocity() const { return m_LineVelocity; }
    const D3DXVECTOR3& GetLinePoint() const { return m_LinePoint; }
    float GetJumpHeight() const { return m_JumpHeight; }
    float GetRiseSpeed() const { return m_RiseSpeed; }
    float GetRiseAcceleration() const { return m_RiseAcceleration; }
    float GetFallAcceleration() const { return m_FallAcceleration; }
    float GetJumpAttackTiming() const { return m_JumpAttackTiming; }
    float GetRiseFraction() const { return m_RiseFraction; }
    float GetLeaveTime() const { return m_LeaveTime; }
    // The jump height e frames into the approach.
    float JumpHeightAt(float e) const;

private:
    void SetupJump();
    void UpdateJump(float dt);
    void PlaceAt(const D3DXVECTOR3& worldPoint, const float* height) override;
    void AttackingStep() override;
    void EnterExit() override;
    void ExitStep(float u) override;

    D3DXVECTOR3 m_LineVelocity{0.0f, 0.0f, 0.0f};
    float m_RiseSpeed = 0.0f;
    float m_JumpHeight = 0.0f;
    float m_RiseAcceleration = 0.0f;
    float m_FallAcceleration = 0.0f;
    float m_JumpAttackTiming = 0.0f;
    float m_RiseFraction = 0.0f;
    float m_LeaveTime = 0.0f;
    D3DXVECTOR3 m_LinePoint{0.0f, 0.0f, 0.0f};
};

// Allocate-and-construct wrappers; null when the allocation fails.
AttackPathModifier* NewAttackPathModifier(Enemy* enemy, EnemyForm_E02* form);
AttackPathModifierJ* NewAttackPathModifierJ(Enemy* enemy, EnemyForm_E02* form);
