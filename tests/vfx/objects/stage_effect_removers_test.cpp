// The game's end removes every stage effect singleton.
#include "vfx/objects/stage_effect_removers.h"
#include "game/script_globals.h"
#include "render/light/volume_light_mask.h"
#include "scene_effect_fixture.h"
#include "support/ui/slot_recorder.h"
#include "vfx/objects/battlefield_explosion.h"
#include "vfx/objects/fly_dust_effect.h"
#include "vfx/objects/jump_sea_effect.h"
#include "vfx/objects/light_updaters.h"
#include "vfx/objects/paper_effect.h"
#include "vfx/objects/sea_light_effect.h"

namespace vfxtest {
namespace {

class StageEffectRemoversTest : public SceneEffectTest {
protected:
    // The effect ids handed to the base fixture for the singletons created below.
    StageEffectRemoversTest()
        : SceneEffectTest({11, 12, 13, kSeaLightCommonEffect, kFlyDustCommonEffect, 141}) {}
};

TEST_F(StageEffectRemoversTest, RemoveAllTakesEverySingletonOffTheScene) {
    testsupport::SlotRecorder slots;
    StageEffects_RemoveAll();  // none: nothing happens
    // Equal bounds leave 1000 as the only value between them. They are set before the explosion
    // object is created.
    SetScriptGlobalNumber("BATTLE_FIELD_EXPLOSION_BUILD_DELTA_MIN", 1000.0);
    SetScriptGlobalNumber("BATTLE_FIELD_EXPLOSION_BUILD_DELTA_MAX", 1000.0);
    PaperEffect_Create();
    FlyDustEffect_Create();
    VolumeLightMask_Create();
    JumpSeaCreate();
    LightCreateFollowCamera(0, 0, 0, 0);
    SeaLight_Create();
    BattleFieldExplosionCreate();
    // Each node gets an extra reference, so it outlives its singleton and can still be asked
    // whether it is dead.
    std::vector<SceneNode*> nodes;
    for (SceneObj* o : std::initializer_list<SceneObj*>{
             PaperEffect_Get(), FlyDustEffect_Get(), VolumeLightMask_Get(), JumpSeaEffect_Get(),
             FollowCameraLightUpdaterObj_Get(), SeaLight_Get(), BattleFieldExplosion_Get()}) {
        ASSERT_NE(o, nullptr);
        nodes.push_back(o->GetNode());
        nodes.back()->Grab();
    }
    // One frame with the seven objects in the scene, so the removal meets objects that have
    // already been updated.
    rig->Frame();
    StageEffects_RemoveAll();
    // The getters must return null straight after the call, without waiting for another frame.
    EXPECT_EQ(PaperEffect_Get(), nullptr);
    EXPECT_EQ(FlyDustEffect_Get(), nullptr);
    EXPECT_EQ(VolumeLightMask_Get(), nullptr);
    EXPECT_EQ(JumpSeaEffect_Get(), nullptr);
    EXPECT_EQ(FollowCameraLightUpdaterObj_Get(), nullptr);
    EXPECT_EQ(SeaLight_Get(), nullptr);
    EXPECT_EQ(BattleFieldExplosion_Get(), nullptr);
    for (SceneNode* node : nodes) {
        EXPECT_TRUE(node->IsDead());
        node->Release();
    }
    // The effects the singletons started are looked for only after one more frame, when none may
    // be left under the root.
    rig->Frame();
    EXPECT_TRUE(UnderRoot<PlixEffect>().empty());
}

}  // namespace
}  // namespace vfxtest
