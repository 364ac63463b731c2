// EnemyForm_TRANSPORTER: the transport truck of enemy type 33. It drives its path as a passive
// target that shots cannot hurt, carries hit volumes for its body and wheels and five mark anchors,
// and on the stage script's request breaks into five model pieces thrown as fragment bodies; the
// pieces darken, fade out and are released.
#pragma once

#include <array>
#include <cstdint>
#include <map>

#include "enemy/enemy_form_humanoid.h"
#include "enemy/enemy_form_humanoid_body_part.h"
#include "enemy/troop/transporter_script.h"

class FragmentRigidBody;

inline constexpr int32_t kTransporterBank = 143;
inline constexpr int32_t kTransporterPieceCount = 5;

enum : int32_t {
    BODY_PART_TRANSPORTER_BODY = 448,
    BODY_PART_TRANSPORTER_FRONTAXLE = 449,
    BODY_PART_TRANSPORTER_HOOD = 450,
    BODY_PART_TRANSPORTER_FRONTWHEEL_L = 451,
    BODY_PART_TRANSPORTER_REARWHEEL_L = 452,
    BODY_PART_TRANSPORTER_FRONTWHEEL_R = 453,
    BODY_PART_TRANSPORTER_REARWHEEL_R = 454,
    BODY_PART_TRANSPORTER_ROPE = 455,
    BODY_PART_TRANSPORTER_TRUNKS = 456,
    BODY_PART_TRANSPORTER_MARK_THUNKS = 457,
    BODY_PART_TRANSPORTER_MARK_FRONTWHEEL_L = 458,
    BODY_PART_TRANSPORTER_MARK_LEFT_DOOR = 459,
    BODY_PART_TRANSPORTER_MARK_LEFT_SIDE = 460,
    BODY_PART_TRANSPORTER_MARK_REARWHEEL_L = 461,
};

class EnemyForm_TRANSPORTER_BodyPart : public EnemyForm_Humanoid_BodyPart {
public:
    EnemyForm_TRANSPORTER_BodyPart();
    static const EnemyForm_Humanoid_BodyPart& Get();
};

// The tuned launch of one enemy id: angle keys in degrees, directions and factors as read.
struct TransporterLaunchKeys {
    float rearWheelAngle = 0.0f;
    float frontWheelAngle = 0.0f;
    float rearWheelDirection[3] = {0.0f, 0.0f, 0.0f};
    float rearWheelFactor = 0.0f;
    float bodyDirection[3] = {0.0f, 0.0f, 0.0f};
    float bodyFactor = 0.0f;
    float bodyTorqueFactor = 0.0f;
    float frontWheelDirection[3] = {0.0f, 0.0f, 0.0f};
    float frontWheelFactor = 0.0f;
};
// The keys of the ids 1314, 1319, 1326 and 1327 (the last two launch the body with the rear wheel's
// factor); every value 0 for any other id.
TransporterLaunchKeys ReadTransporterLaunchKeys(int32_t enemyId);
// Degrees to 16-bit angle units, truncated (non-finite values give 0).
int32_t TransporterDegreesToAngle16(float degrees);
// The darkening at remaining time t with black time b and disappear time d: 0 (full colour) at
// t = b + d, 1 (black) at t = d; 1 for a black time of 0 or less.
float TransporterDarkness(float t, float black, float disappear);

class EnemyForm_TRANSPORTER : public EnemyForm_Humanoid, public TransporterBreakUp {
public:
    using PieceBodies = std::array<FragmentRigidBody*, kTransporterPieceCount>;
    using PieceEntities = std::array<EntityObj*, kTransporterPieceCount>;

    explicit EnemyForm_TRANSPORTER(Enemy* enemy);
    ~EnemyForm_TRANSPORTER() override;

    int32_t GetTypeId() const override { return kTransporterTypeId; }
    void TransformIn(int32_t /*pose*/) override {}
    void TransformOut(int32_t /*pose*/) override {}
    float GetAttackInMotionLength() override { return 0.0f; }
    float GetAttackOutMotionLength() override { return 0.0f; }
    void GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) override;
    int32_t GetBodyPartNode(int32_t bodyPart) override;
    void GetAttackMarkAnchor(int32_t bodyPart, EntityObj** entity, int32_t* node, KaMatrix* matrix) override;
    // The blast at the body part's body; the kind is ignored.
    void Explode(int32_t kind) override;
    void OnShot(int32_t /*rayType*/, const Contact& /*contact*/, void* /*shot*/) override {}
    void OnExplosionWaveHit(int32_t player, float dirX, float dirY, float dirZ, int32_t kind, float damage,
                            float energy, int32_t waveId, int32_t reaction) override;

    void CreateParts() override {}
    void CreateBodyPartCollisions() override;
    void UpdateBehaviour() override;
    KaMotion* GetActionMotion(int32_t, float, int32_t, int32_t) override { return nullptr; }

    void BreakIntoPieces() override;

    const std::map<int32_t, RigidBody*>& GetTransporterBodies() const { return m_Bodies; }
    const PieceBodies& GetPieceBodies() const { return m_PieceBodies; }
    const PieceEntities& GetPieceEntities() const { return m_PieceEntities; }
    bool HasExploded() const { return m_Exploded != 0; }
    float GetRemainingTime() const { return m_RemainingTime; }
    int32_t GetColourVariant() const { return m_ColourVariant; }

private:
    void LaunchPieces();
    void SyncPieces();
    void ReleasePieces();

    std::map<int32_t, RigidBody*> m_Bodies;
    PieceBodies m_PieceBodies{};
    PieceEntities m_PieceEntities{};
    int32_t m_Exploded = 0;
    float m_RemainingTime = 0.0f;
    int32_t m_ColourVariant = 0;
    float m_BlackTime = 0.0f;
    float m_DisappearTime = 0.0f;
};

EnemyForm* EnemyForm_TRANSPORTER_Create(Enemy* owner);
