// Shared set-up of the effect-object tests: the effect rig with bank 2 holding a few small data
// sets, and helpers that place effects on nodes under the scene root.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/vfx/effect_rig.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_create.h"

namespace vfxtest {

// Entries of bank 2 the fixtures load.
inline constexpr int32_t kEndless = 5;          // one logging root (data id 5) that plays on
inline constexpr int32_t kShortLived = 6;       // root 6 finishing after its child 106 lived 2 frames
inline constexpr int32_t kPooledGatling = 165;  // a pooled row of the effect unit pool

inline const KaVector kUnitScale{1.0f, 1.0f, 1.0f, 1.0f};

class EffectTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig = std::make_unique<testsupport::EffectRig>();
        sets[kEndless] = testsupport::EndlessEffectSet(kEndless);
        sets[kShortLived] = testsupport::FinishingEffectSet(kShortLived, 2.0f);
        sets[kPooledGatling] = testsupport::EndlessEffectSet(kPooledGatling);
        ASSERT_TRUE(rig->LoadCommonBank(sets));
        ASSERT_NE(rig->Data(kEndless), nullptr);
    }
    void TearDown() override { rig.reset(); }

    // A new node under the scene root at the position; the caller releases it.
    static SceneNode* NewNode(float x = 0.0f, float y = 0.0f, float z = 0.0f) {
        return new SceneNode(SceneMgr_GetRootNode(), KaVector{x, y, z, 1.0f}, SceneNodeRotation{});
    }
    // An effect of the entry, started, on a node of its own; the caller releases the effect.
    PlixEffect* Place(int32_t entry, int32_t layer = 11, float startDelay = 0.0f,
                      SceneNode** nodeOut = nullptr) {
        SceneNode* node = NewNode();
        PlixEffect* effect = nullptr;
        PlixEffect_Create(&effect, 0, rig->Data(entry), node, layer, kUnitScale, startDelay);
        if (nodeOut != nullptr) *nodeOut = node;
        node->Release();
        return effect;
    }
    int32_t Count(const std::string& line) const {
        int32_t n = 0;
        for (const std::string& l : rig->Log().lines) n += l == line ? 1 : 0;
        return n;
    }

    // Entries of bank 2 besides the three above; a fixture's constructor adds its own.
    std::map<int32_t, std::vector<uint8_t>> sets;
    std::unique_ptr<testsupport::EffectRig> rig;
};

}  // namespace vfxtest
