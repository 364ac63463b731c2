// EnemyForm_TOWER: the tower boss of enemy type 18. It cannot be shot but on its attack marks; six
// of its 60 anchor parts glide up and down rails every update so the marks put there move. Three
// mounted pieces play the motions the stage script asks for; a downed mark shakes the camera,
// explodes and calls the stage script back.
#pragma once

#include <cstdint>

#include "enemy/enemy_form_humanoid.h"
#include "enemy/enemy_form_humanoid_body_part.h"
#include "enemy/named/named_robot_kit.h"
#include "enemy/weapon/tower_thunder_bullet.h"  // kTowerTypeId

inline constexpr int32_t kTowerBank = 102;
inline constexpr int32_t kTowerFirstPart = 379;  // BODY_PART_TOWER_1
inline constexpr int32_t kTowerPartCount = 60;
inline constexpr int32_t kTowerPieceCount = 3;
inline constexpr int32_t kTowerMovingMarkCount = 6;

// BODY_PART_TOWER_n for n = 1 .. 60.
constexpr int32_t TowerPart(int32_t n) { return kTowerFirstPart + n - 1; }

// Motions of the mounted pieces the script picks by kind.
enum TowerPieceMotion : int32_t {
    kTowerMotionNone = 0,       // no case: nothing changes
    kTowerMotionSecondPiece = 1,  // piece 2 plays motion 4
    kTowerMotionThirdPiece = 2,   // piece 3 plays motion 5
    kTowerMotionFirstEnd = 3,     // piece 1 jumps to its motion's end
};

class EnemyForm_Tower_BodyPart : public EnemyForm_Humanoid_BodyPart {
public:
    EnemyForm_Tower_BodyPart();
    // Built on first use and kept for the process.
    static const EnemyForm_Humanoid_BodyPart& Get();
};

// One gliding anchor.
struct TowerMovingMark {
    int32_t moveDown = 0;
    float lowerBound = 0.0f;
    float upperBound = 0.0f;
    float offset = 0.0f;
    float speed = 0.0f;
    KaVector basePosition{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t partId = 0;
};

class EnemyForm_TOWER : public EnemyForm_Humanoid {
public:
    explicit EnemyForm_TOWER(Enemy* enemy);
    ~EnemyForm_TOWER() override;

    void Main() override;

    // EnemyForm.
    int32_t GetTypeId() const override { return kTowerTypeId; }
    void TransformIn(int32_t /*pose*/) override {}
    void TransformOut(int32_t /*pose*/) override {}
    float GetAttackInMotionLength() override { return 0.0f; }
    float GetAttackOutMotionLength() override { return 0.0f; }
    void GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) override;
    int32_t GetBodyPartNode(int32_t bodyPart) override;
    void GetAttackMarkAnchor(int32_t bodyPart, EntityObj** entity, int32_t* node, KaMatrix* matrix) override;
    void Explode(int32_t /*kind*/) override {}

    // Humanoid hooks.
    void OnAttackMarkDefeated(int32_t part, E_RAYCAST_TYPE type, const Contact& contact,
                              const ShotHitInfo& shot) override;
    void CreateParts() override {}
    void CreateBodyPartCollisions() override;
    void UpdateBehaviour() override {}
    KaMotion* GetActionMotion(int32_t, float, int32_t, int32_t) override { return nullptr; }

    // Script operations.
    void CreateHpGauge() { m_HpGauge.Create(this); }
    void DestroyHpGauge() { m_HpGauge.Destroy(); }
    void SetPartMotion(int32_t kind);
    void ShakeCameraAtPart(int32_t part);
    // One step of every gliding anchor, moving its mark when there is one.
    void UpdateMovingMarks();

    UIHPGauge* GetHpGauge() const { return m_HpGauge.Get(); }
    EntityObj* GetPiece(int32_t index);
    const TowerMovingMark& GetMovingMark(int32_t index) const { return m_Marks[index]; }

private:
    NamedBossGauge m_HpGauge;
    int32_t m_MountId[kTowerPieceCount] = {-1, -1, -1};
    TowerMovingMark m_Marks[kTowerMovingMarkCount];
};

// The live tower form: set by its constructor (the newest wins), cleared by its own destructor.
extern EnemyForm_TOWER* g_TowerForm;

// The camera shake of a downed mark `distance` from the camera: the four TOWER_CAM_SHAKE_ keys,
// x, y and z halved strictly nearer than 10 units.
NamedCameraShake BuildTowerCameraShake(float distance);

EnemyForm* EnemyForm_TOWER_Create(Enemy* owner);
