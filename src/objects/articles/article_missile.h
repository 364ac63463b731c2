// Article_Missile: the base of the enemy missiles. A missile either rides the path motion it was
// created with, or flies the scripted flight: a launch (random, or from an authored pattern) picks
// a waypoint in front of the camera and an impact point just before the screen; two Hermite legs
// carry it from the start position through the waypoint to the impact point, where it damages the
// player it is aimed at and explodes.
#pragma once

#include <cstdint>

#include "objects/articles/article_object.h"
#include "objects/articles/missile_tables.h"
#include "vfx/effect/effect_data.h"

class ArticleCollision;
class PlixEffect;
class PlixEmitter;

class Article_Missile : public ArticleObject {
public:
    // Target values: -1 unset (the screen half at arrival decides), 0 and 1 the first player, 2
    // and 3 the second, anything else both.
    static constexpr int32_t kTargetUnset = -1;
    static constexpr int32_t kArrivalHoldFrames = 9;
    static constexpr int32_t kMissileDamageSource = 7;

    ~Article_Missile() override;

    void Update() override;
    int32_t GetArticleType() const override { return m_Type; }
    void Explode() override;
    void AttackPlayer() override { DamageTargetPlayer(); }
    void SetStartPos(const KaVector& point) override;
    void OnAttackMarkDefeated(int32_t part, E_RAYCAST_TYPE kind, const Contact& contact,
                              const ShotHitInfo& shot) override;
    void CallProc(int32_t proc) override;

    // The attack with its answer: the player manager's result (non-zero when damage was dealt).
    virtual int32_t DamageTargetPlayer();
    // One frame of the scripted flight.
    virtual void UpdateFlight();
    // Places the node on the current leg's curve at t of T and turns it along the tangent.
    virtual void EvaluateFlightCurve(float t, float legTime);

    // ARTICLE_PROC_INIT_PARAM's launches.
    void LaunchRandom();
    void LaunchPattern(int32_t pattern, int32_t slot);

    const missiles::MissileClassSpec& Spec() const { return *m_Spec; }
    int32_t GetFlightLeg() const { return m_FlightLeg; }
    float GetLegTime1() const { return m_LegTime1; }
    float GetLegTime2a() const { return m_LegTime2a; }
    float GetLegTime2b() const { return m_LegTime2b; }
    float GetLegElapsed() const { return m_LegElapsed; }
    int32_t GetArrivalCounter() const { return m_ArrivalCounter; }
    const KaVector& GetCurvePosition() const { return m_CurvePosition; }
    const KaVector& GetLaunchTangent() const { return m_LaunchTangent; }
    const KaVector& GetWaypoint() const { return m_Waypoint; }
    const KaVector& GetImpactPoint() const { return m_ImpactPoint; }
    const KaVector& GetEndTangent() const { return m_T1; }
    // The last evaluated tangent of the curve.
    const KaVector& GetCurveTangent() const { return m_CurveTangent; }
    int32_t GetTarget() const { return m_Target; }
    void SetTarget(int32_t target) { m_Target = target; }
    int32_t GetDamageOverride() const { return m_DamageOverride; }
    bool IsShootableAtImpact() const { return m_ShootableAtImpact != 0; }
    bool IsHoldingAtWaypoint() const { return m_HoldAtWaypoint != 0; }
    ArticleCollision* GetCollision() const { return m_Collision; }
    PlixEmitter* GetTrailEmitter() const { return m_TrailEmitter; }

    // The player a screen x falls to: the second beyond half the display width.
    static int32_t PlayerForScreenX(float x);
    // The launch cue's volume at a stage index and scene.
    static float LaunchCueVolume(int32_t stage, int32_t scene);
    // The Hermite curve and its derivative at f in [0, 1].
    static KaVector HermitePoint(const KaVector& p0, const KaVector& t0, const KaVector& p1,
                                 const KaVector& t1, float f);
    static KaVector HermiteTangent(const KaVector& p0, const KaVector& t0, const KaVector& p1,
                                   const KaVector& t1, float f);

protected:
    // `type` is one of the missile types (0 to 11, 19); `trail` off leaves out the trail emitter.
    Article_Missile(int32_t scriptId, int32_t type, KaMotion* path, bool trail = true);

    // The world point projected through the game camera and screen.
    static KaVector ProjectToScreen(const KaVector& world);
    KaVector CurrentWorldPosition() const;
    // The explosion effect of the class's layer, scale and drift at the body (null without one).
    PlixEffect* SpawnBlastEffect(const PlixEffectData* data);
    // The explosion sound at the volume of the missile's distance to the camera.
    void PlayBlastSound() const;
    // The standard form: the class's effect with a non-zero wave source and an explode type
    // other than -1; the sound always.
    void StandardBlast();
    // Sets the destroyed flag and leaves the scene.
    void Vanish();

private:
    void BuildTrail(bool trail);
    void PlayLaunchCue() const;
    void ReadCreateParams();
    void HandleInitParam();
    void ReportExistTime() const;

    const missiles::MissileClassSpec* m_Spec;
    int32_t m_Type;
    ArticleCollision* m_Collision = nullptr;
    PlixEmitter* m_TrailEmitter = nullptr;

    KaMatrix m_LaunchFrame;
    int32_t m_FlightLeg = 0;
    float m_LegTime1 = -1.0f;
    float m_LegTime2a = -1.0f;
    float m_LegTime2b = -1.0f;
    float m_LegElapsed = 0.0f;
    int32_t m_ArrivalCounter = 0;
    bool m_Arrived = false;
    KaVector m_CurvePosition{0.0f, 0.0f, 0.0f, 1.0f};
    KaVector m_CurveTangent{0.0f, 0.0f, 1.0f, 0.0f};
    KaVector m_P0{0.0f, 0.0f, 0.0f, 1.0f};
    KaVector m_T0{0.0f, 0.0f, 0.0f, 0.0f};
    KaVector m_P1{0.0f, 0.0f, 0.0f, 1.0f};
    KaVector m_T1{0.0f, 0.0f, 0.0f, 0.0f};
    KaVector m_P2{0.0f, 0.0f, 0.0f, 1.0f};
    KaVector m_LaunchTangent{0.0f, 0.0f, 0.0f, 0.0f};
    KaVector m_Waypoint{0.0f, 0.0f, 0.0f, 1.0f};
    KaVector m_ImpactPoint{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_Target = kTargetUnset;
    int32_t m_DamageOverride = -1;
    int32_t m_ShootableAtImpact = 0;
    int32_t m_HoldAtWaypoint = 0;
};
