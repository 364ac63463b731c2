// The scenery props the stage scripts spawn as enemies: the container (type 32), the elevator door
// (30) and the office door (31). None can be killed; each keeps its part bodies in a map of its own,
// which the framework's collision switch does not touch. The container blows up when a mark on it
// is destroyed or the script explodes it, the elevator door sparks where moving bodies strike its
// panels, and the office door shows a glass hit where shots strike it.
#pragma once

#include <cstdint>
#include <map>

#include "enemy/enemy_form_humanoid.h"
#include "enemy/enemy_form_humanoid_body_part.h"

struct Contact;

inline constexpr int32_t kContainerTypeId = 32;
inline constexpr int32_t kElevatorDoorTypeId = 30;
inline constexpr int32_t kOfficeDoorTypeId = 31;

enum : int32_t {
    BODY_PART_ELEVATOR_L_DOOR = 441,
    BODY_PART_ELEVATOR_R_DOOR = 442,
    BODY_PART_OFFICE_DOOR_L = 443,
    BODY_PART_OFFICE_DOOR_R = 444,
    BODY_PART_OFFICE_DOOR_FRAME_L = 445,
    BODY_PART_OFFICE_DOOR_FRAME_R = 446,
    BODY_PART_OFFICE_DOOR_FRAME_U = 447,
};

class EnemyForm_CONTAINER_BodyPart : public EnemyForm_Humanoid_BodyPart {
public:
    EnemyForm_CONTAINER_BodyPart();
    static const EnemyForm_Humanoid_BodyPart& Get();
};

class EnemyForm_ELEVATORDOOR_BodyPart : public EnemyForm_Humanoid_BodyPart {
public:
    EnemyForm_ELEVATORDOOR_BodyPart();
    static const EnemyForm_Humanoid_BodyPart& Get();
};

class EnemyForm_OFFICEDOOR_BodyPart : public EnemyForm_Humanoid_BodyPart {
public:
    EnemyForm_OFFICEDOOR_BodyPart();
    static const EnemyForm_Humanoid_BodyPart& Get();
};

// What the three props share: the model, no killing, the own part-body map.
class EnemyForm_Prop : public EnemyForm_Humanoid {
public:
    using PropBodyMap = std::map<int32_t, RigidBody*>;

    // `form` is the prop's own class, for the line a missing model prints (built in this base, the
    // form is not yet the prop).
    EnemyForm_Prop(Enemy* enemy, const char* form, int32_t bank, int32_t model);
    ~EnemyForm_Prop() override;

    void TransformIn(int32_t /*pose*/) override {}
    void TransformOut(int32_t /*pose*/) override {}
    float GetAttackInMotionLength() override { return 0.0f; }
    float GetAttackOutMotionLength() override { return 0.0f; }
    void Explode(int32_t /*kind*/) override {}

    void CreateParts() override {}
    void UpdateBehaviour() override {}
    KaMotion* GetActionMotion(int32_t, float, int32_t, int32_t) override { return nullptr; }

    const PropBodyMap& GetPropBodies() const { return m_PropBodies; }

protected:
    // A body per record, attached to the enemy and kept in the map; returns each new body.
    template <typename OnBody>
    void CreatePropBodies(const EnemyForm_Humanoid_BodyPart& table, OnBody&& onBody);

private:
    RigidBody* NewPropBody(int32_t part, const BodyPartRecord& record);

    PropBodyMap m_PropBodies;
};

class EnemyForm_CONTAINER : public EnemyForm_Prop {
public:
    explicit EnemyForm_CONTAINER(Enemy* enemy);
    int32_t GetTypeId() const override { return kContainerTypeId; }
    void GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) override;
    int32_t GetBodyPartNode(int32_t bodyPart) override;
    void GetAttackMarkAnchor(int32_t bodyPart, EntityObj** entity, int32_t* node, KaMatrix* matrix) override;
    // The blast with its light at the part-0 body; the kind is ignored.
    void Explode(int32_t kind) override;
    void OnAttackMarkDefeated(int32_t part, E_RAYCAST_TYPE type, const Contact& contact,
                              const ShotHitInfo& shot) override;
    void CreateBodyPartCollisions() override;
};

class EnemyForm_ELEVATORDOOR : public EnemyForm_Prop {
public:
    explicit EnemyForm_ELEVATORDOOR(Enemy* enemy);
    int32_t GetTypeId() const override { return kElevatorDoorTypeId; }
    // Both panels follow node 1 with the table's offsets.
    void GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) override;
    int32_t GetBodyPartNode(int32_t /*bodyPart*/) override { return 1; }
    void CreateBodyPartCollisions() override;

    // A spark where a moving body strikes a panel, at most one per 5 game-speed frames.
    void OnDoorContact(const Contact* contact);
    uint64_t GetLastSparkTime() const { return m_LastSparkTime; }

private:
    uint64_t m_LastSparkTime = 0;
};

class EnemyForm_OFFICEDOOR : public EnemyForm_Prop {
public:
    explicit EnemyForm_OFFICEDOOR(Enemy* enemy);
    int32_t GetTypeId() const override { return kOfficeDoorTypeId; }
    void GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) override;
    int32_t GetBodyPartNode(int32_t bodyPart) override;
    void CreateBodyPartCollisions() override;
    // The glass hit: delayed by distance with the hit sound for a player's shot (mode 0), at once
    // for mode 1, nothing for any other mode.
    void SpawnHitEffect(int32_t mode, const Contact& contact) override;
};

EnemyForm* EnemyForm_CONTAINER_Create(Enemy* owner);
EnemyForm* EnemyForm_ELEVATORDOOR_Create(Enemy* owner);
EnemyForm* EnemyForm_OFFICEDOOR_Create(Enemy* owner);

template <typename OnBody>
void EnemyForm_Prop::CreatePropBodies(const EnemyForm_Humanoid_BodyPart& table, OnBody&& onBody) {
    for (const auto& [part, record] : table.GetRecords())
        if (RigidBody* body = NewPropBody(part, record)) onBody(body);
}
