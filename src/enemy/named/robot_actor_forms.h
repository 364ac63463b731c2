// The partner robots as actors of scripted scenes: EnemyForm_ZEPHYRKIN (type 39),
// EnemyForm_CRAGWHEEL (40) and EnemyForm_VALORIN (41). The stage script moves them like puppets;
// they cannot be killed, flash the ally shield mark over them when a player shoots them and answer
// the script's bullet, node-turn and model-change procedures. They have no behaviour of their own.
#pragma once

#include <cstdint>

#include "enemy/enemy_form_humanoid.h"
#include "enemy/enemy_form_humanoid_body_part.h"
#include "enemy/soldier/soldier_body_part_table.h"

inline constexpr int32_t kZephyrkinActorTypeId = 39;
inline constexpr int32_t kCragwheelActorTypeId = 40;
inline constexpr int32_t kValorinActorTypeId = 41;

inline constexpr int32_t kZephyrkinActorBank = 5;
inline constexpr int32_t kZephyrkinActorModel = 0;
inline constexpr int32_t kZephyrkinActorCannonModel = 1;
inline constexpr int32_t kCragwheelActorBank = 6;
inline constexpr int32_t kCragwheelActorModel = 3;
inline constexpr int32_t kValorinActorBank = 7;
inline constexpr int32_t kValorinActorModel = 5;
inline constexpr int32_t kValorinActorEventModel = 6;

inline constexpr int32_t kRobotActorBulletSound = 0x70004;

class EnemyForm_ZEPHYRKIN_BodyPart : public EnemyForm_Humanoid_BodyPart {
public:
    EnemyForm_ZEPHYRKIN_BodyPart();
    static const EnemyForm_Humanoid_BodyPart& Get();
};

class EnemyForm_CRAGWHEEL_BodyPart : public EnemyForm_Humanoid_BodyPart {
public:
    EnemyForm_CRAGWHEEL_BodyPart();
    static const EnemyForm_Humanoid_BodyPart& Get();
};

class EnemyForm_VALORIN_BodyPart : public EnemyForm_Humanoid_BodyPart {
public:
    EnemyForm_VALORIN_BodyPart();
    static const EnemyForm_Humanoid_BodyPart& Get();
};

// What the three actors share: the model of their bank, the cleared killable flag, the shield mark,
// the stage's texture variants, the table readers and full-mask part bodies of their table, and the
// shot reaction.
class EnemyForm_RobotActor : public EnemyForm_Humanoid {
public:
    void TransformIn(int32_t /*pose*/) override {}
    void TransformOut(int32_t /*pose*/) override {}
    float GetAttackInMotionLength() override { return 0.0f; }
    float GetAttackOutMotionLength() override { return 0.0f; }
    void GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) override;
    int32_t GetBodyPartNode(int32_t bodyPart) override;
    void GetAttackMarkAnchor(int32_t bodyPart, EntityObj** entity, int32_t* node, KaMatrix* matrix) override;
    void Explode(int32_t /*kind*/) override {}
    // The humanoid shot handling, then the shield mark for a player's shot.
    void OnShot(int32_t rayType, const Contact& contact, void* shot) override;

    void CreateParts() override {}
    void CreateBodyPartCollisions() override;
    void UpdateBehaviour() override {}
    KaMotion* GetActionMotion(int32_t, float, int32_t, int32_t) override { return nullptr; }

protected:
    // `form` is the actor's own class, for the line a missing model prints (built in this base,
    // the form is not yet the actor).
    EnemyForm_RobotActor(Enemy* enemy, const char* form, BodyPartTableGetter table, int32_t bank,
                         int32_t model, int32_t textureSet);

    // A new instance of the bank's model, owned by the form; a model the bank lacks keeps the
    // current one and prints a message.
    void ChangeModel(int32_t bank, int32_t model);
    // The model node that EX_PARAM<param> names; -1 and a message when it is outside the model.
    int32_t ScriptModelNode(int32_t param, int32_t proc, const char* who) const;

private:
    BodyPartTableGetter m_Table;
};

class EnemyForm_ZEPHYRKIN : public EnemyForm_RobotActor {
public:
    explicit EnemyForm_ZEPHYRKIN(Enemy* enemy);

    int32_t GetTypeId() const override { return kZephyrkinActorTypeId; }
    // The friendly light gun on part 0.
    void CreateParts() override;
    void CallProc(int32_t proc) override;

private:
    void FireBullet();
    void TurnNode();
};

class EnemyForm_CRAGWHEEL : public EnemyForm_RobotActor {
public:
    explicit EnemyForm_CRAGWHEEL(Enemy* enemy);

    int32_t GetTypeId() const override { return kCragwheelActorTypeId; }
    void CallProc(int32_t proc) override;
};

class EnemyForm_VALORIN : public EnemyForm_RobotActor {
public:
    explicit EnemyForm_VALORIN(Enemy* enemy);

    int32_t GetTypeId() const override { return kValorinActorTypeId; }
    void CallProc(int32_t proc) override;

private:
    // 41 ends on the target with the impact effect, 42 flies its frames without one.
    void FireBullet(int32_t proc);
};

// The degrees of a script angle in 16-bit units (degrees x 182.04445 truncated toward zero); false
// for a value that is not finite or does not fit.
bool RobotActorAngleUnits(float degrees, int32_t* units);

EnemyForm* EnemyForm_ZEPHYRKIN_Create(Enemy* owner);
EnemyForm* EnemyForm_CRAGWHEEL_Create(Enemy* owner);
EnemyForm* EnemyForm_VALORIN_Create(Enemy* owner);
