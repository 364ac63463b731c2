// ArticleMeteorolite: every flying rock. A kind number picks the motion: 1 a ring flight around a
// centre, 2 and 9 incoming meteors on a planned camera-space path with an attack mark, 3 a resting
// meteor, 4 a rock thrown into an enemy, 5 world-space stepping, 7 a straight camera-space path
// that shrinks away, and 6, 8 and 10 the fragments of burst meteors, crates and debris. The
// camera-space kinds keep their course relative to the moving camera. Shots never wear a meteor
// down: only its marks do.
#pragma once

#include <cstdint>

#include "objects/articles/article_object.h"
#include "objects/attack_mark/attack_mark_info.h"
#include "platform/d3d9/d3dx_math.h"

class ArticleCollision;

class ArticleMeteorolite : public ArticleObject {
public:
    enum Kind : int32_t {
        kRing = 1,
        kIncoming = 2,
        kResting = 3,
        kThrown = 4,
        kStepping = 5,
        kMeteorFragment = 6,
        kShrinking = 7,
        kCrateFragment = 8,
        kGiantIncoming = 9,
        kDebrisFragment = 10,
    };
    // Model `modelChoice` of the meteor bank; 50 picks one of models 0, 40 and 41 at random.
    ArticleMeteorolite(int32_t scriptId, int32_t type, int32_t modelChoice);
    ~ArticleMeteorolite() override;

    void Update() override;
    int32_t GetArticleType() const override { return objects::ARTICLE_TYPE_METEOROLITE; }
    void Explode() override;
    void OnHit(E_RAYCAST_TYPE kind, const Contact& contact, void* shot) override;
    void AttackPlayer() override;
    void SetStartPos(const KaVector& point) override;
    void SetEndPos(const KaVector& point) override;
    void OnAttackMarkDefeated(int32_t part, E_RAYCAST_TYPE kind, const Contact& contact,
                              const ShotHitInfo& shot) override;
    void CallProc(int32_t proc) override;
    void UpdateCustomState() override;
    bool IsSafeFromEnergyWave(int32_t waveId) const override;

    // The sphere body and its collision on a node under the meteor's, at the collision offset.
    virtual void CreateCollision();
    virtual void UpdateMotion();
    virtual void CreateAttackMark();

    // A burst fragment's motion (kinds 6, 8 and 10): velocity per frame, life, spin.
    void SetupFragment(int32_t kind, const D3DXVECTOR3& velocity, float life, const D3DXVECTOR3& spinAxis,
                       float spinSpeed);
    // The body's shape scaled by s and the collision node moved to the offset times s.
    void SetCollisionScale(float s);

    int32_t GetKind() const { return m_Kind; }
    float GetElapsed() const { return m_Elapsed; }
    float GetLife() const { return m_Life; }
    bool HasArrived() const { return m_Arrived; }
    const D3DXVECTOR3& GetViewPosition() const { return m_Position; }
    const D3DXVECTOR3& GetStartPosition() const { return m_Start; }
    const D3DXVECTOR3& GetEndPosition() const { return m_End; }
    const D3DXVECTOR3& GetVelocity() const { return m_Velocity; }
    const D3DXVECTOR3& GetAcceleration() const { return m_Acceleration; }
    const D3DXVECTOR3& GetSpinAxis() const { return m_SpinAxis; }
    float GetSpinSpeed() const { return m_SpinSpeed; }
    float GetSizeFactor() const { return m_SizeFactor; }
    float GetScaleFactor() const { return m_ScaleFactor; }
    int32_t GetRingAngle() const { return m_RingAngle; }
    float GetRingRadius() const { return m_RingRadius; }
    const AttackMarkDesc& GetMarkDesc() const { return m_MarkDesc; }
    bool IsMarkCreated() const { return m_MarkCreated; }
    bool IsWobbling() const { return m_WobbleActive; }
    int32_t GetWobbleFrame() const { return m_WobbleFrame; }
    bool IsCrashed() const { return m_Crashed; }
    bool IsHeld() const { return m_Held; }
    bool IsHalfMoving() const { return m_HalfMove; }
    bool IsItemDropped() const { return m_ItemDropped; }
    bool GetDivideFlag() const { return m_DivideFlag; }
    int32_t GetSafeShockwaveId() const { return m_SafeShockwaveId; }
    ArticleCollision* GetCollision() const { return m_Collision; }

protected:
    // Plans the camera-space path from `from` to the end over the life left; at the end of a half
    // move no spin axis is drawn.
    void PlanPath(const D3DXVECTOR3& from, bool halfMoveEnd);
    void StartHalfMove();
    void ReleaseCollision();
    // The meteor's world position (its node's world matrix).
    KaVector GetWorldPosition() const;
    void SetHitSpinEnabled(bool on) { m_HitSpinOn = on; }
    float GetExtraMarkTime() const { return m_ExtraMarkTime; }
    void SetItemDropped() { m_ItemDropped = true; }

private:
    void InitParam();
    void InitMarkParam();
    void PlaceOnRing(int32_t angle);
    void AimOnRing(int32_t angle);
    void StepRing(float d);
    void StepIncoming(float d);
    void StepThrown(float d);
    void StepStepping();
    void StepFragment(float d);
    void StepShrinking(float d);
    void ApplyGrowth();
    void ApplySpin(float d);
    void TurnSpinByHit(const D3DXVECTOR3& normal, float d);
    void SpawnHitEffects(const Contact& contact);
    void SpawnSons();
    void SetUniformScale(float s);
    // The fragment's end: destroyed, out of the scene, collision released.
    void End();
    void Fade(float blackStart, float blackLength, float fadeStart, float fadeLength);

    int32_t m_Kind = 0;
    float m_Elapsed = 0.0f;
    float m_Life;
    bool m_Arrived = false;
    D3DXVECTOR3 m_Start{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_End{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_Position{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_Velocity{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_Acceleration{0.0f, 0.0f, 0.0f};
    // Kind 1.
    D3DXVECTOR3 m_RingCentre{0.0f, 0.0f, 0.0f};
    float m_RingRadius = 0.0f;
    int32_t m_RingRadiusRange = 0;
    int32_t m_RingJitter = 0;
    int32_t m_RingAngle = 0;
    int32_t m_RingSteps = 0;
    float m_RingSpeed = 0.0f;
    int32_t m_MaxAngle = 0;
    int32_t m_MinAngle = 0;
    // Kind 5.
    D3DXVECTOR3 m_SecondVelocity{0.0f, 0.0f, 0.0f};
    bool m_Regrowing = false;
    // Spin, in degrees per frame.
    D3DXVECTOR3 m_SpinAxis{0.0f, 0.0f, 0.0f};
    float m_SpinSpeed = 0.0f;
    // Growth.
    float m_SizeFactor = 1.0f;
    bool m_Grow = false;
    float m_GrowFraction = 0.1f;
    float m_GrowFactor = 1.0f;
    float m_GrowOffset = 0.0f;
    float m_ExtraMarkTime = 0.0f;
    float m_ScaleFactor = 1.0f;
    // Collision.
    D3DXVECTOR3 m_CollisionOffset;
    float m_CollisionScale = 1.0f;
    ArticleCollision* m_Collision = nullptr;
    // The kind-2 and kind-3 mark.
    AttackMarkDesc m_MarkDesc;
    D3DXVECTOR3 m_MarkOffset{0.0f, 0.0f, 0.0f};
    int32_t m_MarkId = 0;
    float m_MarkFraction = 0.1f;
    float m_MarkDelay = 0.0f;
    bool m_MarkCreated = false;
    // Kind 4.
    int32_t m_Damage = 0;
    int32_t m_TargetEnemyId = 0;
    bool m_Crashed = false;
    // Hit wobble.
    bool m_WobbleActive = false;
    bool m_WobbleAllowed = true;
    int32_t m_WobbleFrame = 0;
    float m_WobbleAngle = 0.0f;
    float m_WobbleStep = 0.0f;
    D3DXVECTOR3 m_WobbleAxis{0.0f, 0.0f, -1.0f};
    bool m_HitSpinOn = false;
    int32_t m_HitEffectCounter = 0;
    bool m_ItemDropped = false;
    int32_t m_SafeShockwaveId = -1;
    // Half move.
    D3DXVECTOR3 m_HalfTarget{0.0f, 0.0f, 0.0f};
    float m_HalfTime = 0.0f;
    bool m_HalfMove = false;
    bool m_DivideFlag = false;
    int32_t m_DivideCount = 0;
    // Set when the inputs of the motion cannot give a finite path: the meteor stays where it is.
    bool m_Held = false;
};

// A fragment of a burst: a type-20 meteor of the kind on a new node under `parent` at `at`,
// entity scale `scale`, added to the article manager. No collision is made.
struct MeteorFragmentSetup {
    int32_t scriptId = 0;
    int32_t model = 0;
    int32_t kind = ArticleMeteorolite::kMeteorFragment;
    float scale = 1.0f;
    D3DXVECTOR3 velocity{0.0f, 0.0f, 0.0f};
    float life = 0.0f;
    D3DXVECTOR3 spinAxis{0.0f, 0.0f, 0.0f};
    float spinSpeed = 0.0f;
};
ArticleMeteorolite* ArticleMeteorolite_SpawnFragment(const MeteorFragmentSetup& setup, SceneNode* parent,
                                                     const KaMatrix& at);
// A unit direction from three draws of rand() mod 360 - 180 (zero when all three are 0).
D3DXVECTOR3 ArticleMeteorolite_RandomDirection();
