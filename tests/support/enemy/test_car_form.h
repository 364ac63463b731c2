// A concrete vehicle form for tests: the form bank's model, body parts 0 to 2 on model nodes 0 to
// 2, one box body (half extents 1, 0.5, 2) on part 0 with the contact sparks installed, and
// records of the effects, hooks and calls it gets. Its explosion spawns the base's blast.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "enemy/vehicle/enemy_form_car.h"
#include "support/enemy/form_bench.h"

namespace testsupport {

inline constexpr float kTestCarHalfExtents[3] = {1.0f, 0.5f, 2.0f};

class TestCarForm : public EnemyForm_CAR {
public:
    explicit TestCarForm(Enemy* owner);
    ~TestCarForm() override;

    int32_t GetTypeId() const override { return type; }
    void TransformIn(int32_t) override {}
    void TransformOut(int32_t) override {}
    float GetAttackInMotionLength() override { return 0.0f; }
    float GetAttackOutMotionLength() override { return 0.0f; }
    void GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) override;
    int32_t GetBodyPartNode(int32_t bodyPart) override {
        return bodyPart >= 0 && bodyPart <= 2 ? bodyPart : 0;
    }
    void GetBodyPartWorldMatrix(int32_t bodyPart, KaMatrix* out) override;
    void Explode(int32_t kind) override;
    void InitAttachments() override { calls.push_back("attachments"); }
    void CreateBodyCollision() override;
    PlixEffect* CreateCommonEffect(int32_t index, ::SceneNode* node, int32_t layer, float delay) override;
    void PlayHitSound() override {
        calls.push_back("hit sound");
        EnemyForm_CAR::PlayHitSound();
    }
    void PlayDefeatSound() override {
        calls.push_back("defeat sound");
        EnemyForm_CAR::PlayDefeatSound();
    }

    using EnemyForm_CAR::SetBodyCollision;

    struct EffectCall {
        int32_t index;
        int32_t layer;
        float delay;
        PlixEffect* effect;  // not held
    };
    int32_t CountEffects(int32_t index) const;

    std::vector<EffectCall> effects;
    std::vector<std::string> calls;
    std::vector<int32_t> explodedKinds;
    // Lua text the explosion runs first (a defeat that changes the tuning).
    std::string explodeScript;
    // Starts as the owner's type; tests may change it.
    int32_t type;
    // Set by the destructor when it runs.
    bool* destroyed = nullptr;
};

EnemyForm* MakeTestCarForm(Enemy* owner);
// Bench options for a test car of the type, with the Lua text and the path keys.
FormBenchOptions TestCarBenchOptions(int32_t type, const char* script = "", std::vector<PathKey> path = {});
TestCarForm* LastTestCarForm();

}  // namespace testsupport
