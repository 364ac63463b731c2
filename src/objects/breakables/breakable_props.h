// The props on one body: barricade, cone, crate, oil drum, signboard, office chair and office
// plant. Each sets its body, collision and model, reacts to shots in its own way and ends as its
// break says.
#pragma once

#include <cstdint>

#include "objects/breakables/breakable_obj.h"

class BreakableBarricade : public BreakableObjSimpleBase {
public:
    BreakableBarricade(int32_t id, const D3DXMATRIX& placement);
    void Main() override;
    void Break(int32_t stage) override;

private:
    void OnHit(E_RAYCAST_TYPE kind, const Contact& contact, void* data);
};

class BreakableCone : public BreakableObjSimpleBase {
public:
    BreakableCone(int32_t id, const D3DXMATRIX& placement);
    void Main() override;
    void Break(int32_t stage) override;
    float GetBreakTimer() const { return m_BreakTimer; }

private:
    void OnHit(E_RAYCAST_TYPE kind, const Contact& contact, void* data);
    float m_BreakTimer = 0.0f;
};

class BreakableCrate : public BreakableObjSimpleBase {
public:
    static constexpr int32_t kPieceCount = 5;

    BreakableCrate(int32_t id, const D3DXMATRIX& placement);
    void Main() override;
    void Break(int32_t stage) override;

private:
    void OnHit(E_RAYCAST_TYPE kind, const Contact& contact, void* data);
    void ThrowPieces();
};

class BreakableOildrum : public BreakableObjSimpleBase {
public:
    BreakableOildrum(int32_t id, const D3DXMATRIX& placement, int32_t variant);
    void Break(int32_t stage) override;
    int32_t GetVariant() const { return m_Variant; }

private:
    void OnHit(E_RAYCAST_TYPE kind, const Contact& contact, void* data);
    void SpawnWave(int32_t player);
    // The variant's intact (0) or damaged (1) model; -1 for a variant without models.
    int32_t ModelOf(int32_t look) const;

    int32_t m_Variant;
    int32_t m_ShotInProgress = 0;
};

// The drums' shared break-sound limiter (milliseconds of timer channel 0); tests reset it.
void BreakableOildrum_ResetBreakSoundTime();

class BreakableSignboard : public BreakableObjSimpleBase {
public:
    BreakableSignboard(int32_t id, const D3DXMATRIX& placement);
    void Main() override;
    void Break(int32_t stage) override;

private:
    void OnHit(E_RAYCAST_TYPE kind, const Contact& contact, void* data);
    int32_t m_HitHandled = 0;
    float m_BreakTimer = 0.0f;
};

class BreakableOfficeChair : public BreakableObjSimpleBase {
public:
    BreakableOfficeChair(int32_t id, const D3DXMATRIX& placement);
    void Main() override;
    void Break(int32_t stage) override;

private:
    void OnHit(E_RAYCAST_TYPE kind, const Contact& contact, void* data);
    float m_BreakTimer = 0.0f;
};

class BreakableOfficePlant : public BreakableObjSimpleBase {
public:
    enum LeafState : int32_t { kLeavesIdle = 0, kLeavesShaking = 1, kLeavesShakingHard = 2, kLeavesBroken = 3 };

    BreakableOfficePlant(int32_t id, const D3DXMATRIX& placement);
    ~BreakableOfficePlant() override;
    void Main() override;
    void Break(int32_t stage) override;
    int32_t GetLeafState() const { return m_LeafState; }
    float GetLeafTimer() const { return m_LeafTimer; }
    RigidBody* GetLeavesBody() const { return m_LeavesBody; }
    ObstacleCollision* GetLeavesCollision() const { return m_LeavesCollision; }

private:
    void OnHit(E_RAYCAST_TYPE kind, const Contact& contact, void* data);
    void OnLeavesHit(E_RAYCAST_TYPE kind, const Contact& contact, void* data);
    void ChangeLeafState(int32_t state);
    void UpdateLeaves();

    float m_BreakTimer = 0.0f;
    float m_LeafTimer = 0.0f;
    int32_t m_LeavesHit = 0;
    int32_t m_PendingShake = 0;
    int32_t m_LeafState = kLeavesIdle;
    RigidBody* m_LeavesBody = nullptr;
    ObstacleCollision* m_LeavesCollision = nullptr;
};

// The library compounds of the signboard (28) and the chair (31), filled on first use.
CollisionShape* BreakableSignboard_Shape();
CollisionShape* BreakableOfficeChair_Shape();
