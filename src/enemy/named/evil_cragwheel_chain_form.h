// EnemyForm_EVILCRAGWHEEL_CHAIN: the 28-link chain of the evil Cragwheel fight, enemy type 27. It
// carries attack marks on its links, reacts to marks and explosion waves as the evil Cragwheel does
// with keys of its own, and on the script's break request turns its links into flying chain pieces
// (breakable objects) that live for the requested game-speed frames.
#pragma once

#include <array>
#include <cstdint>

#include "enemy/enemy_form_humanoid.h"
#include "enemy/enemy_form_humanoid_body_part.h"

inline constexpr int32_t kEvilCragwheelChainTypeId = 27;
inline constexpr int32_t kChainLinkCount = 28;
inline constexpr int32_t kChainStoredPoints = 30;
inline constexpr int32_t BODY_PART_EVILCRAGWHEEL_CHAIN_NODE_01 = 77;
inline constexpr int32_t BODY_PART_EVILCRAGWHEEL_CHAIN_NODE_28 = 104;
inline constexpr float kChainPieceSpeed = 150.0f;
// The script procedure of the break request.
inline constexpr int32_t kEvilCragwheelChainBreakProc = 84;

class EnemyForm_EVILCRAGWHEEL_CHAIN_BodyPart : public EnemyForm_Humanoid_BodyPart {
public:
    EnemyForm_EVILCRAGWHEEL_CHAIN_BodyPart();
    static const EnemyForm_Humanoid_BodyPart& Get();
};

class EnemyForm_EVILCRAGWHEEL_CHAIN : public EnemyForm_Humanoid {
public:
    explicit EnemyForm_EVILCRAGWHEEL_CHAIN(Enemy* enemy);

    int32_t GetTypeId() const override { return kEvilCragwheelChainTypeId; }
    void TransformIn(int32_t /*pose*/) override {}
    void TransformOut(int32_t pose) override;
    float GetAttackInMotionLength() override { return 0.0f; }
    float GetAttackOutMotionLength() override { return 0.0f; }
    void GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) override;
    int32_t GetBodyPartNode(int32_t bodyPart) override;
    void GetAttackMarkAnchor(int32_t bodyPart, EntityObj** entity, int32_t* node, KaMatrix* matrix) override;
    void Explode(int32_t kind) override;
    void OnExplosionWaveHit(int32_t player, float dirX, float dirY, float dirZ, int32_t kind, float damage,
                            float energy, int32_t waveId, int32_t reaction) override;
    void SetEnableCollision(int32_t on) override;
    void CallProc(int32_t proc) override;

    void OnAttackMarkHit(int32_t part, E_RAYCAST_TYPE type, const Contact& contact, const ShotHitInfo& shot) override;
    void OnAttackMarkDefeated(int32_t part, E_RAYCAST_TYPE type, const Contact& contact,
                              const ShotHitInfo& shot) override;
    void CreateParts() override {}
    void CreateBodyPartCollisions() override;
    void UpdateBehaviour() override;
    KaMotion* GetActionMotion(int32_t, float, int32_t, int32_t) override { return nullptr; }

    int32_t GetBreakFirstId() const { return m_BreakFirstId; }
    int32_t GetBreakCount() const { return m_BreakCount; }
    float GetBreakDuration() const { return m_BreakDuration; }
    float GetBreakTimer() const { return m_BreakTimer; }
    const KaVector& GetBreakStartPos(int32_t i) const { return m_BreakStartPos[static_cast<size_t>(i)]; }

private:
    void ClearBreak();
    void LinkWorldMatrix(int32_t link, KaMatrix* out);
    void RecordLinks();
    void SpawnPieces();

    int32_t m_BreakFirstId = -1;
    int32_t m_BreakCount = 0;
    float m_BreakDuration = 0.0f;
    float m_BreakTimer = 0.0f;
    std::array<KaVector, kChainStoredPoints> m_BreakStartPos{};
};

// The count a break request asks for, kept to the links: 0 for a negative count, at most 28.
int32_t ClampChainBreakCount(int32_t requested);
// A 16-bit angle unit count in degrees, [0, 360).
float ChainAngleDegrees(uint16_t units);

EnemyForm* EnemyForm_EVILCRAGWHEEL_CHAIN_Create(Enemy* owner);
