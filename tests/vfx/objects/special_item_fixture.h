// A scene for the special items: the effect rig with the item's effects in bank 2 (tagged logging
// sets), bank 140 of small item models, a stepped physics world, the game manager's stage, the
// recording player and weapon managers, the sound plays, a subtitle manager whose queue the test
// reads, the achievement events and the SPECIAL_ITEM_* tuning globals with a scale table.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "app/frame_timer.h"
#include "game/achievement/achievement_system.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "game/subtitle_mgr.h"
#include "game/subtitle_mgr_services.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "player/shot_hit_info.h"
#include "scene/collision_obj.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/model/ka_object3d.h"
#include "sound/sound_mgr.h"
#include "support/game/fake_managers.h"
#include "support/game/textured_model_bank.h"
#include "support/sound/se_call_recorder.h"
#include "support/vfx/effect_rig.h"
#include "support/vfx/reward_recorder.h"
#include "vfx/objects/special_item.h"
#include "vfx/objects/special_item_to_player.h"

namespace vfxtest {

// Sets up a stage in which special items can be spawned, shot and followed to their reward, and
// gives the tests ways to look at the result. SetUp loads the effect and model banks before any
// item is made, then adds the physics world, the subtitle manager, the tuning and the camera.
// Live, OnlyItem and OnlyFlight find objects by walking the scene tree, while Shoot feeds a
// made-up contact to the item's collision delegates. Rewards, sounds and achievement events end up
// in recorders. The event list is a function's static, so the observer, which captures nothing,
// can reach it.
inline std::vector<std::pair<int32_t, int32_t>>& AchievementEvents() {
    static std::vector<std::pair<int32_t, int32_t>> events;
    return events;
}

// The SPECIAL_ITEM_* tuning and the scale table the tests are written against.
inline void SetSpecialItemTuning() {
    // The expected numbers in the tests follow from these values: an item dropped at y 0 stands at
    // 1, its box centre is half of 0.5 higher at 1.25, and its light is 0.25 above the item, also
    // at 1.25.
    SetScriptGlobalNumber("SPECIAL_ITEM_Y_OFFSET", 1.0);
    SetScriptGlobalNumber("SPECIAL_ITEM_SIZE_X", 0.5);
    SetScriptGlobalNumber("SPECIAL_ITEM_SIZE_Y", 0.5);
    SetScriptGlobalNumber("SPECIAL_ITEM_SIZE_Z", 0.5);
    SetScriptGlobalNumber("SPECIAL_ITEM_ROTATE_SPEED", 3.0);
    SetScriptGlobalNumber("SPECIAL_ITEM_INVICIBLE_TIME", 10.0);
    // With a frame delta of 1 this is a wait of 20 frames between the hit and the reward.
    SetScriptGlobalNumber("SPECIAL_ITEM_WAIT_LIFE_TIME", 20.0);
    SetScriptGlobalNumber("SPECIAL_ITEM_LIGHT_EFFECT_Y_OFFSET", 0.25);
    SetScriptGlobalNumber("SPECIAL_ITEM_TO_PLAYER_SCALE", 2.0);
    SetScriptGlobalNumber("SPECIAL_ITEM_TO_PLAYER_START_ROTATE_SPEED", 4.0);
    SetScriptGlobalNumber("SPECIAL_ITEM_TO_PLAYER_ROTATE_ACCEL", 0.5);
    SetScriptGlobalInt("ITEM_SCORE", 3000);
    // Rows per stage: base, distance unit, distance factor, maximum.
    ASSERT_TRUE(RunScriptString("SPECIAL_ITEM_SCALE_TBL = { {1, 10, 1, 3}, {2, 10, 0.5, 5}, "
                                "{1.5, 20, 1, 2}, {1, 5, 2, 4} }"));
}

// The live objects of type T attached to nodes under the node, depth first.
template <class T>
void Collect(SceneNode* node, std::vector<T*>* found) {
    node->ForEachLinkedChild([&](SceneNode* child) {
        // Returning here leaves out the whole subtree of a dead node, not just its own object.
        if (child->IsDead()) return;
        if (auto* object = dynamic_cast<T*>(child->GetObject())) found->push_back(object);
        Collect(child, found);
    });
}
template <class T>
std::vector<T*> Live() {
    std::vector<T*> found;
    // The search starts at the root's children, so an object on the root node itself is not looked
    // at. The pointers found carry no reference; a test that needs an object after it leaves the
    // scene must Grab it.
    Collect(SceneMgr_GetRootNode(), &found);
    return found;
}
inline SpecialItem* OnlyItem() {
    const auto items = Live<SpecialItem>();
    // Null stands for no item as well as for several, so a test with more than one alive has to
    // use Live.
    return items.size() == 1 ? items.front() : nullptr;
}
inline SpecialItemToPlayer* OnlyFlight() {
    const auto flights = Live<SpecialItemToPlayer>();
    return flights.size() == 1 ? flights.front() : nullptr;
}
// A shot of the source by the player on the item's collision object at the point.
inline void Shoot(SpecialItem* item, ShotSource source, int32_t player, E_RAYCAST_TYPE type = RAYCAST_TYPE_PLAYER,
                  const D3DXVECTOR3& point = D3DXVECTOR3(0, 1, 0)) {
    // An item given straight to a player has no body and cannot be shot. A failed assertion
    // returns from this helper alone, and the calling test runs on.
    ASSERT_NE(item->GetRigidBody(), nullptr);
    auto* collision = dynamic_cast<CollisionObj*>(item->GetRigidBody()->GetOwner());
    ASSERT_NE(collision, nullptr);
    // The shot info lives on the stack and is valid for the length of the delegate call.
    ShotHitInfo info;
    info.source = source;
    info.player = player;
    Contact contact{};
    contact.point = point;
    contact.secondBody = item->GetRigidBody();
    collision->CallHitDelegates(type, contact, &info);
}

class SpecialItemTest : public ::testing::Test {
protected:
    // Gives model indices 0 to 11; the tests look up 4, 7 and 10.
    static constexpr int32_t kModelCount = 12;

    void SetUp() override {
        // GameSpeed is a global that some tests change, so it is set here and put back in
        // TearDown.
        GameSpeed = 1.0f;
        rig = std::make_unique<testsupport::EffectRig>();
        std::map<int32_t, std::vector<uint8_t>> sets;
        for (int32_t entry : {kSpecialItemLightEffect, kSpecialItemTrailEffect, kSpecialItemArrivalEffect,
                              kTowerThunderEffect}) {
            sets[entry] = testsupport::EndlessEffectSet(entry);
        }
        ASSERT_TRUE(rig->LoadCommonBank(sets));
        // The texture entry comes first, followed by a KMDL and a KTTB entry per model, 25 entries
        // in all.
        std::vector<testsupport::Bytes> list = {testsupport::BankTextureEntry()};
        for (int32_t i = 0; i < kModelCount; ++i) {
            list.push_back(testsupport::BankEntry("KMDL", testsupport::TextureListModel(1)));
            list.push_back(testsupport::BankEntry("KTTB", testsupport::TablePayload({0})));
        }
        testsupport::LoadBankNow(rig->Folder(), kSpecialItemModelBank, {list});
        DynamicsWorldProxy_Create(rig->Root());
        subtitles = SubTitleMgr_Create(rig->Root());
        ASSERT_NE(subtitles, nullptr);
        // The list outlives a test, so events of an earlier one must be dropped before the
        // observer starts adding.
        AchievementEvents().clear();
        SetAchievementEventObserver([](int32_t msg, int32_t arg) { AchievementEvents().push_back({msg, arg}); });
        SetSpecialItemTuning();
        camera = CameraTable_GetCamera(9);
        ASSERT_NE(camera, nullptr);
        Look({0, 0, 10, 1}, {0, 0, 0, 1});
        // One frame then counts as one time unit at game speed 1, which lets the tests count lives
        // and waits in frames.
        rig->SetDelta(1.0f);
    }
    void TearDown() override {
        // Taken off first, so nothing that happens while the rig goes down is logged.
        SetAchievementEventObserver(nullptr);
        // Reset here rather than left to the destructor, so the scene goes while the fake managers
        // and recorders still exist.
        rig.reset();
        GameSpeed = 1.0f;
    }

    void Look(const KaVector& eye, const KaVector& target) {
        camera->SetPositionTarget(&eye, &target);
        const KaVector up{0, 1, 0, 0};
        camera->SetUpVector(&up);
    }

    static void ExpectNear(const KaVector& at, float x, float y, float z) {
        EXPECT_NEAR(at.x, x, 1e-3f);
        EXPECT_NEAR(at.y, y, 1e-3f);
        EXPECT_NEAR(at.z, z, 1e-3f);
    }
    // The voices played, in order (subtitle voices included).
    std::vector<int32_t> Voices() const {
        std::vector<int32_t> cues;
        for (const auto& play : sounds.plays) {
            if (play.port == SOUND_MGR_VOICE_PORT) cues.push_back(play.cue);
        }
        return cues;
    }
    // The field order matters, because Subtitles fills the struct by position.
    struct Subtitle {
        int32_t kind, textIndex;
        float displayTime;
        int32_t voiceCue;
        float delay;
    };
    // The subtitle queue's active records.
    std::vector<Subtitle> Subtitles() const {
        std::vector<Subtitle> out;
        // Records come out in slot order, which the gatling hint test compares with the order of
        // its steps.
        for (int32_t i = 0; i < kSubtitleQueueSize; ++i) {
            const SubTitleRecord& r = subtitles->GetRecord(i);
            if (r.active != 0) out.push_back({r.kind, r.textIndex, r.displayTime, r.voiceCue, r.delay});
        }
        return out;
    }
    static KaModel* ModelOf(int32_t index) {
        KaObject3D* object = DataMgr_CreateObject3D(kSpecialItemModelBank, index);
        KaModel* model = object != nullptr ? object->GetModel() : nullptr;
        // The temporary object is released before returning, so the model pointer carries no
        // reference. The tests use it for comparing addresses.
        if (object != nullptr) object->Release();
        return model;
    }

    std::unique_ptr<testsupport::EffectRig> rig;
    testsupport::FakeGameMgr game;
    testsupport::RewardRecorder players;
    testsupport::SECallRecorder sounds;
    CSubTitleMgr* subtitles = nullptr;
    KaCamera* camera = nullptr;
};

}  // namespace vfxtest
