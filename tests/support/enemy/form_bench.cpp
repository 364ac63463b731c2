/*
 * Builds a scene around one enemy and lets tests step it, shoot at it and send it along a path.
 * The constructor works in dependency order: tuning scripts and statistics, screen and camera
 * values, banks, floor, form constructor, then the enemy, its hit points and a first frame. Fire
 * builds on Probe, and the motion getters read the banks loaded by the constructor. The destructor
 * releases the enemy before it takes down what the enemy was built on.
 */
#include "support/enemy/form_bench.h"

#include <gtest/gtest.h>

#include <string>

#include "enemy/enemy.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_type.h"
#include "game/data_mgr.h"
#include "game/game_statistics.h"
#include "physics/contact_filter.h"
#include "physics/physics_queries.h"
#include "render/render_channel_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/collision_obj.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scenegfx/screen/ka_screen.h"
#include "scenegfx/system/ka_system.h"
#include "support/enemy/factory_slots.h"
#include "support/game/textured_model_bank.h"
#include "support/scene/entity_fixture.h"
#include "datakit/xw_container_writer.h"

namespace testsupport {

namespace {

// Every common effect the vehicle, soldier and other form bases play.
const std::vector<int32_t> kFormEffects = {2, 128, 231, 244, 250, 251, 252, 253, 256};

std::vector<PathKey> StraightPath() {
    return {PathKey{0, {0.0f, 0.0f, 0.0f}, {0, 0, 0}}, PathKey{100, {0.0f, 0.0f, 100.0f}, {0, 0, 0}}};
}

std::vector<int32_t> EffectsFor(const FormBenchOptions& options) {
    std::vector<int32_t> all = kFormEffects;
    all.insert(all.end(), options.extraEffects.begin(), options.extraEffects.end());
    return all;
}

}  // namespace

// The frame range comes from the first and last key, so keys must be in ascending frame order; no
// keys give the range 0 to 0. Both channels share that range and the key count, and each points by
// label at its own key block. Keys at frames 0 and 100 give two channels of two keys over 0 to
// 100.
std::vector<uint8_t> MakePathMotion(const std::vector<PathKey>& keys) {
    const int16_t first = keys.empty() ? 0 : keys.front().frame;
    const int16_t last = keys.empty() ? 0 : keys.back().frame;
    XwContainerWriter w;
    w.BeginChunk("XZMO");
    w.U32(0x1 | 0x20000);  // clamped
    w.F32(first);
    w.F32(last);
    w.I32(2);
    w.Ptr("path.channels");
    w.Label("path.channels");
    const struct {
        uint32_t target;
        const char* label;
    } channels[2] = {{0x700, "path.translation"}, {0x10 | 0x3800, "path.rotation"}};
    for (const auto& c : channels) {
        w.U32(c.target);
        w.U32(2 | 0x20000);  // linear keys, clamped
        w.I32(0);
        w.F32(first);
        w.F32(last);
        w.F32(first);
        w.F32(last);
        w.U32(static_cast<uint32_t>(keys.size()));
        w.U32(0);
        w.Ptr(c.label);
    }
    w.Label("path.translation");
    for (const PathKey& k : keys)
        w.Key(kKeyVector, {double(k.frame), k.position[0], k.position[1], k.position[2]});
    w.Label("path.rotation");
    for (const PathKey& k : keys)
        w.Key(kKeyAngles16, {double(k.frame), double(k.angles[0]), double(k.angles[1]), double(k.angles[2])});
    w.EndChunk();
    return w.Build();
}

FormBench::FormBench(const FormBenchOptions& options)
    : rig(KaVector{0.0f, 0.0f, 10.0f, 1.0f}, EffectsFor(options)), m_Type(options.type) {
    rig.SetDelta(1.0f);
    rig.Script(
        "ENEMY_HIT_EFFECT_DELAY_FRAME = 10 CHAIN_CREATE_SPARK_DIST = 20 "
        "ENEMY_MAX_DISTANCE_FOR_EXPLODE_SE = 77 SPECIAL_ITEM_LIFE_TIME = 5");
    // The key contains the type's name, so whichever type is chosen scores 500. The caller's
    // script runs afterwards and can replace this and the values above.
    rig.Script(
        ("ENEMY_" + std::string(EnemyTypeName(m_Type)) + "_SCORE = " + std::to_string(kHumanoidSceneScore))
            .c_str());
    if (options.script != nullptr && options.script[0] != '\0') rig.Script(options.script);
    GameStatistics_Create();
    // The game screen as large as the scene layer's, and channel 11 through the game camera, as
    // the effects' distance scale reads them.
    if (KaScreen* screen = CameraTable_GetScreen(9)) {
        screen->SetRect(0.0f, 0.0f, KaGetScreenWidth(), KaGetScreenHeight());
        screen->SetOffset(KaGetScreenWidth() / 2.0f, KaGetScreenHeight() / 2.0f);
    }
    CameraTable_FillEnv(RenderChannel_GetEnv(11), 9);
    BankLists placeholder(1);
    placeholder[0].push_back(BankEntry("KMDL", MakeManyNodeCubeModel(3)));
    placeholder[0].push_back(
        BankEntry("KMOT", MakePathMotion(options.path.empty() ? StraightPath() : options.path)));
    LoadBankNow(rig.Effects().Folder(), kFormBenchPathBank, placeholder);
    // A listed bank 7 replaces the default one entirely; modelNodes and motionLengths then have no
    // effect.
    bool ownBankListed = false;
    for (const FormBenchBank& extra : options.banks) ownBankListed = ownBankListed || extra.bank == kFormBenchBank;
    if (!ownBankListed) {
        BankLists own(1);
        own[0].push_back(BankEntry("KMDL", MakeManyNodeCubeModel(options.modelNodes)));
        for (const float length : options.motionLengths)
            own[0].push_back(BankEntry("KMOT", MakeTranslationMotion(0, length, 10.0f)));
        LoadBankNow(rig.Effects().Folder(), kFormBenchBank, own);
    }
    for (const FormBenchBank& extra : options.banks) {
        BankLists lists(1);
        lists[0] = extra.entries;
        LoadBankNow(rig.Effects().Folder(), extra.bank, lists);
    }
    if (options.floorAttributes[0] != 0 || options.floorAttributes[1] != 0) {
        EXPECT_NE(world.StageFloor(options.floorAttributes[0], options.floorAttributes[1]), nullptr);
    }
    if (options.constructor != nullptr) {
        // The slot has to change before Enemy::Create for the new enemy to get this form. The flag
        // makes the destructor restore the slot only if it was swapped.
        SwapFormConstructor(m_Type, options.constructor);
        m_Registered = true;
    }
    enemy = Enemy::Create(options.enemyId, m_Type, SceneMgr_GetRootNode(), KaVector{0, 0, 0, 1},
                          SceneNodeRotation{}, -1);
    EXPECT_NE(enemy, nullptr);
    // A failed creation leaves form null and skips the first frame.
    if (enemy == nullptr) return;
    form = enemy->GetForm();
    enemy->SetMaxHitPoints(options.hitPoints);
    enemy->SetHitPoints(options.hitPoints);
    Frame();
}

FormBench::~FormBench() {
    // A test that releases the enemy itself must clear this pointer, or the enemy is released
    // twice.
    if (enemy != nullptr) enemy->Grabable::Release();
    rig.Effects().ShutDownScene();
    if (m_Registered) RestoreFormConstructor(m_Type);
    GameStatistics_Destroy();
}

void FormBench::Frame() {
    rig.Frame();
    // Physics and game time advance by one here whatever SetDelta was given; that value goes to
    // the rig alone.
    world.Frame(1.0f);
    ++game.frames;
}

void FormBench::Frames(int32_t count) {
    for (int32_t i = 0; i < count; ++i) Frame();
}

bool FormBench::Probe(float x, float y, Contact* hit) {
    ContactFilterNotMe filter(0xFFFFFFFFu, nullptr);
    *hit = Contact{};
    // The second vector is a displacement, so the ray runs from z = 10 to z = -10 and misses
    // bodies that lie wholly outside that span.
    return PhysicsWorld_RayTest(D3DXVECTOR3(x, y, 10), D3DXVECTOR3(0, 0, -20), &filter, hit);
}

bool FormBench::Fire(float x, float y, const ShotRecord& shot, E_RAYCAST_TYPE type) {
    Contact hit{};
    if (!Probe(x, y, &hit)) return false;
    auto* collision = dynamic_cast<CollisionObj*>(GetGrabableOwner(hit.secondBody));
    // False means either a miss or a hit on a body whose owner is not a CollisionObj.
    if (collision == nullptr) return false;
    // Listeners get a pointer to a mutable record, so the copy keeps the caller's shot unchanged
    // for further calls.
    ShotRecord copy = shot;
    collision->CallHitDelegates(type, hit, &copy);
    return true;
}

void FormBench::StartPath() {
    if (enemy != nullptr) enemy->SetPathMotion(PathMotion());
}

KaMotion* FormBench::PathMotion() {
    return DataMgr_GetNodeMotion(kFormBenchPathBank, kFormBenchPathEntry);
}

KaMotion* FormBench::FormMotion(int32_t index) {
    // Entry 0 is the model. With motionLengths {20, 30}, index 1 reads entry 2, the motion of
    // length 30.
    return DataMgr_GetNodeMotion(kFormBenchBank, 1 + index);
}

ShotRecord BenchShot(int32_t player, float damage) {
    ShotRecord shot;
    shot.direction[2] = -1.0f;
    shot.player = player;
    shot.damage = damage;
    return shot;
}

}  // namespace testsupport
