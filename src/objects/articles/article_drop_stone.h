// ArticleDropStone: a rock a stage throws at the players. It rides its path motion, spinning, is
// released some frames before the motion ends and falls in two stages onto a point just in front
// of the camera, where it hits the player on that side unless shot down first. A hit spins it
// faster. SmallDropStone (type 14) and BigDropStone (type 15) differ only in their type.
#pragma once

#include "objects/articles/article_object.h"

class ArticleCollision;

class ArticleDropStone : public ArticleObject {
public:
    enum DropPhase : int32_t { kRiding = 0, kStage2 = 2, kStage3 = 3 };

    // The model is item `model` of the stone bank.
    ArticleDropStone(int32_t scriptId, int32_t type, KaMotion* path, int32_t model);
    ~ArticleDropStone() override;

    void Update() override;
    void Explode() override;
    void OnHit(E_RAYCAST_TYPE kind, const Contact& contact, void* shot) override;
    void AttackPlayer() override;
    // A stone keeps to its path and fall.
    void SetStartPos(const KaVector& /*point*/) override {}
    // The base requests first; then ARTICLE_PROC_INIT_PARAM with EX_PARAM1 = 2 and at least ten
    // EX_PARAMs sets up the drop.
    void CallProc(int32_t proc) override;

    virtual void UpdateDrop();
    // Sets the current position for a time since creation in the current fall stage.
    virtual void EvaluateDropPosition(float t);
    // Screen slot, mode, then EX_PARAM4 to EX_PARAM11: gravity, last speed, arm time, release
    // frames before the path end, end and start path speed, hit points, damage.
    virtual void SetupDrop(int32_t slot, int32_t mode, const float values[8]);

    // The model number among 11, 13, 16 and 18 for a random value in [0, 4).
    static int32_t ModelForRandom(float value);

    int32_t GetDropMode() const { return m_DropMode; }
    int32_t GetDropPhase() const { return m_DropPhase; }
    float GetStoneDamage() const { return m_StoneDamage; }
    float GetTargetScreenX() const { return m_TargetScreenX; }
    float GetTargetScreenY() const { return m_TargetScreenY; }
    const KaVector& GetTargetPoint() const { return m_TargetPoint; }
    const KaVector& GetReleasePoint() const { return m_ReleasePoint; }
    const KaVector& GetStage2EndPoint() const { return m_Stage2EndPoint; }
    const KaVector& GetCurrentPosition() const { return m_CurrentPosition; }
    float GetReleaseTime() const { return m_ReleaseTime; }
    float GetStage2Time() const { return m_Stage2Time; }
    float GetStage3Time() const { return m_Stage3Time; }
    float GetSpeedRate() const { return m_SpeedRate; }
    float GetSpinSpeed() const { return m_SpinSpeed; }
    float GetArmTime() const { return m_ArmTime; }
    float GetDropElapsed() const { return m_DropElapsed; }
    bool IsArmed() const { return m_Armed != 0; }
    ArticleCollision* GetCollision() const { return m_Collision; }

private:
    void Release();
    // False, with the offending key logged, when the tuning gives no fall; the stages that can
    // be computed keep their times, the others stay 0.
    bool ComputeFall();
    void Spin();

    ArticleCollision* m_Collision = nullptr;
    int32_t m_DropMode = 0;
    float m_StoneDamage;
    KaVector m_TargetPoint{0.0f, 0.0f, 0.0f, 1.0f};
    KaVector m_ReleasePoint{0.0f, 0.0f, 0.0f, 1.0f};
    KaVector m_Stage2Velocity{0.0f, 0.0f, 0.0f, 0.0f};
    KaVector m_Stage2EndPoint{0.0f, 0.0f, 0.0f, 1.0f};
    KaVector m_Stage3Velocity{0.0f, 0.0f, 0.0f, 0.0f};
    KaVector m_CurrentPosition{0.0f, 0.0f, 0.0f, 1.0f};
    float m_SpinAngles[3] = {0.0f, 0.0f, 0.0f};
    float m_SpinSpeed;
    int32_t m_DropPhase = kRiding;
    int32_t m_ScreenSlot = 0;
    float m_TargetScreenX = 0.0f;
    float m_TargetScreenY = 0.0f;
    float m_ReleaseTime = 0.0f;
    float m_Stage2Time = 0.0f;
    float m_Stage3Time = 0.0f;
    float m_Gravity = 0.0f;
    float m_Stage3Gravity = 0.0f;
    float m_LastSpeed = 0.0f;
    // 1 / (w - 1) + 0.5 of the fall.
    float m_FallK = 1.0f;
    float m_SpeedStart = 0.0f;
    float m_SpeedEnd = 0.0f;
    float m_SpeedRate = 0.0f;
    float m_ArmTime = 0.0f;
    int32_t m_Armed = 0;
    float m_DropElapsed = 0.0f;
};

class SmallDropStone : public ArticleDropStone {
public:
    SmallDropStone(int32_t scriptId, KaMotion* path, int32_t model)
        : ArticleDropStone(scriptId, objects::ARTICLE_TYPE_SMALL_DROPSTONE, path, model) {}
    int32_t GetArticleType() const override { return objects::ARTICLE_TYPE_SMALL_DROPSTONE; }
};

class BigDropStone : public ArticleDropStone {
public:
    BigDropStone(int32_t scriptId, KaMotion* path, int32_t model)
        : ArticleDropStone(scriptId, objects::ARTICLE_TYPE_BIG_DROPSTONE, path, model) {}
    int32_t GetArticleType() const override { return objects::ARTICLE_TYPE_BIG_DROPSTONE; }
};
