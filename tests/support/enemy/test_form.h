// A form for tests: an entity (no model) with an EnemyForm part that records the hooks it gets,
// answers with settable fields and can run a callback from OnDamaged. RegisterTestForm puts its
// constructor into the factory for one type id.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "physics/contact.h"
#include "scenegfx/math/ka_matrix.h"

#include "enemy/enemy_form.h"
#include "enemy/special_weapon_module.h"
#include "enemy/weapon/weapon.h"
#include "scene/entity/entity_obj.h"

namespace testsupport {

class TestForm : public EntityObj, public EnemyForm {
public:
    TestForm(Enemy* owner, int32_t type);

    int32_t GetTypeId() const override { return type; }
    void Initialize() override { ++initialized; }
    // Counts and leaves the scene.
    void Release() override;
    EntityObj* GetEntity(int32_t) override { return this; }
    void OnDamaged(float damage) override;
    void OnDefeated() override { ++defeated; }
    void OnDefeatedByExplosionWave() override;
    void Explode(int32_t kind) override { explodedKind = kind; }
    void SetEnableCollision(int32_t flag) override { collision = flag; }
    void TransformIn(int32_t pose) override { hooks.push_back(Hook{'I', pose}); }
    void TransformOut(int32_t pose) override { hooks.push_back(Hook{'O', pose}); }
    void OnBrokenIntoFragments() override { hooks.push_back(Hook{'B', 0}); }
    bool IsHumanoid() override { return humanoid; }
    int32_t GetBodyPartNode(int32_t) override { return bodyPartNode; }
    bool IsAimEnabled() override { return aimEnabled; }
    AimTarget* GetAimTarget() override { return aimTarget; }
    void OnShot(int32_t rayType, const Contact& contact, void* shot) override {
        shots.push_back(Shot{rayType, contact, shot});
    }
    // The anchor is this entity (node anchorNode) at anchorOffset.
    void GetAttackMarkAnchor(int32_t bodyPart, EntityObj** entity, int32_t* node, KaMatrix* matrix) override;
    void ConnectAttackMark(AttackMark* mark) override { connected.push_back(mark); }
    // Recorded when recordWaves is set (the default wave hit otherwise).
    void OnExplosionWaveHit(int32_t player, float dirX, float dirY, float dirZ, int32_t kind, float damage,
                            float energy, int32_t waveId, int32_t reaction) override;

    struct WaveHit {
        int32_t player;
        float direction[3];
        int32_t kind;
        int32_t waveId;
        int32_t reaction;
    };
    // Transform-in ('I') and -out ('O') with their pose, break-ups ('B'), in call order.
    struct Hook {
        char kind;
        int32_t pose;
    };
    std::vector<Hook> hooks;
    bool humanoid = false;
    bool recordWaves = false;
    std::vector<WaveHit> waves;

    struct Shot {
        int32_t rayType;
        Contact contact;
        void* data;
    };

    int32_t type;
    int32_t initialized = 0;
    int32_t released = 0;
    int32_t damagedCalls = 0;
    float lastDamage = 0.0f;
    int32_t defeated = 0;
    int32_t defeatedByWave = 0;
    int32_t explodedKind = -1;
    int32_t collision = -1;
    std::function<void(float)> onDamaged;
    int32_t bodyPartNode = 0;
    bool aimEnabled = false;
    AimTarget* aimTarget = nullptr;
    std::vector<Shot> shots;
    int32_t anchorNode = -1;
    float anchorOffset[3] = {0.0f, 0.0f, 0.0f};
    std::vector<int32_t> anchorParts;
    std::vector<AttackMark*> connected;
    // Carried items show on the form's own entity.
    SpecialWeaponModule module{this};
};

// Registers TestForm for `type`; the last created form is kept for the test.
void RegisterTestForm(int32_t type);
void UnregisterTestForm(int32_t type);
TestForm* LastTestForm();

// A weapon that counts its commands.
class RecordingWeapon : public Weapon {
public:
    void Release() override { ++releases; }
    void StartFeignAttack() override { ++feignStarts; }
    void StopFeignAttack() override { ++feignStops; }
    void Attack(int32_t kind) override {
        ++attacks;
        lastKind = kind;
    }
    void SetTargetPlayer(int32_t player) override { targetPlayer = player; }
    void SetAttackPower(float value) override { power = value; }
    void SetTargetPoint(float x, float) override { pointX = x; }
    void SpareHook(int32_t value) override { spare = value; }

    int32_t releases = 0;
    int32_t feignStarts = 0;
    int32_t feignStops = 0;
    int32_t attacks = 0;
    int32_t lastKind = -1;
    int32_t targetPlayer = -9;
    float power = 0.0f;
    float pointX = 0.0f;
    int32_t spare = 0;
};

}  // namespace testsupport
