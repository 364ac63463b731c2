/*
 * Builds the world in which the mini-missile tests run and gives them short ways to equip, fire
 * and spawn. SetUp adds tuning, model banks, reticle, smoke and enemies to the base fixture, and
 * TearDown takes the enemies away before the base. A test normally calls Equip first, then Spawn
 * and a step, then Volley or Shoot. Spawned enemies are kept in a list so that TearDown can
 * release them.
 */
#include "player/mini_missile_fixture.h"

#include "enemy/enemy.h"
#include "game/data_mgr.h"
#include "game/game_mgr_entries.h"
#include "player/player_mgr.h"
#include "scene/entity/entity_obj.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_random.h"
#include "support/enemy/test_form.h"
#include "support/game/bank_fixture.h"
#include "support/game/textured_model_bank.h"
#include "ui/shootpoint/ui_shoot_point.h"
#include "ui/ui_mgr.h"
#include "ui/ui_mgr_entries.h"
#include "vfx/smoke/smoke_mgr.h"
#include "vfx/vfx_mgr_services.h"
#include "player/weapon/weapon_matrix.h"

namespace playertest {
namespace {

// The expected numbers of the gun tests come from these values: volleys of 4, a charge time of 40
// and a launch interval of 3 frames.
constexpr const char* kMiniMissileKeys = R"(
MM_NUM = 4 MM_GUN_ENTER_ANIM_FRAME = 20 MM_SHOOT_TIME = {40, 40, 40, 40, 40, 40}
MM_RELOAD_SE_TIMER = 10 MM_SHOOT_DELTA = 3 MM_LOCK_AREA_RADIUS = 300
MM_NO_TARGET_OFFSET_RAY_FACTOR = 0.1 MM_DIST = 40
MM_GUN_SPARK_OFFSET_X = 0 MM_GUN_SPARK_OFFSET_Y = 0 MM_GUN_SPARK_OFFSET_Z = 0
MM_CTRL_POINT_0_RATIO = 0.25 MM_CTRL_POINT_1_RATIO = 0.75
MM_CTRL_POINT_0_Y_OFFSET = 4 MM_CTRL_POINT_1_Y_OFFSET = 2
MM_LIFE_DEFAULT = {30, 30, 30, 30, 30, 30} MM_ATTACK_SPHERE_CAST_RADIUS = {0.2, 0.2, 0.2, 0.2, 0.2, 0.2}
MM_DAMAGE = 50 MM_EXPLODE_MIN_DIST = 3 MM_EXPLODE_RADIUS = 5
MM_SMOKE_DELTA_LEN = 0.5 MM_SMOKE_OFFSET_RAY_FACTOR = 0.1 MM_SMOKE_BASE_LIFE = 20 MM_SMOKE_OFFSET_LIFE = 0
MM_SMOKE_BASE_WIDTH = 1 MM_SMOKE_OFFSET_WIDTH = 0 MM_SMOKE_WIDTH_SPEED = 0.1 MM_SMOKE_WIDTH_MAX = 3
MM_SMOKE_BASE_ALPHA = 1 MM_SMOKE_NORMAL_OFFSET_CYCLE = 1 MM_SMOKE_NORMAL_OFFSET_RANGE = 0
MM_SMOKE_NORMAL_OFFSET_MIN = 0
)";

constexpr int32_t kFormTypes[4] = {1, 7, 56, 41};

// The list starts with one texture entry, then has a model and its texture table for each cube. A
// count of 7 gives 15 entries and models 0 to 6, so the count must be above the highest model
// index in use.
std::vector<testsupport::Bytes> CubeModels(int32_t count) {
    std::vector<testsupport::Bytes> list = {testsupport::BankTextureEntry(0xFF)};
    for (int32_t i = 0; i < count; ++i) {
        list.push_back(testsupport::BankEntry("KMDL", testsupport::TextureListModel(1, 0x1, 0.0f)));
        list.push_back(testsupport::BankEntry("KTTB", testsupport::TablePayload({0})));
    }
    return list;
}

}  // namespace

void MiniMissileTest::SetUp() {
    WeaponTest::SetUp();
    Lua(kMiniMissileKeys);
    KaMathSetFloatSeed(2024, 0);
    KaMathSetIntSeed(5, 0);
    m_Banks = std::make_unique<testsupport::BankFolder>();
    testsupport::LoadBankNow(*m_Banks, 140, {CubeModels(7)});
    testsupport::LoadBankNow(*m_Banks, 5, {CubeModels(9)});
    m_UI = new CUIMgr(new MlTask(m_Unwalked.get()));
    UIMgr_CreateShootPoint(0);
    SmokeMgr_Create(new MlTask(m_Unwalked.get()));
    for (int32_t type : kFormTypes) testsupport::RegisterTestForm(type);
    m_EnemyMgr = new EnemyMgr(new MlTask(m_Unwalked.get()));
}

void MiniMissileTest::TearDown() {
    // The manager goes first, while the enemies registered with it still exist. After that the
    // fixture gives up its own hold on them.
    delete m_EnemyMgr;
    m_EnemyMgr = nullptr;
    for (Enemy* enemy : m_Spawned) enemy->Grabable::Release();
    m_Spawned.clear();
    // The game speed is global, so a value changed by a test would carry over into the next one.
    GmMgr_SetGameSpeed(1.0f);
    WeaponTest::TearDown();
    // The forms stay registered until the base has taken down the world that may still use them.
    for (int32_t type : kFormTypes) testsupport::UnregisterTestForm(type);
}

MiniMissileGun* MiniMissileTest::Equip(float time) {
    KV2WeaponMgr* mgr = ReadyWithWeapons();
    mgr->SetWeaponNow(0, MiniMissileGun::kKind, time);
    auto* gun = dynamic_cast<MiniMissileGun*>(mgr->GetWeapon(0));
    EXPECT_NE(gun, nullptr);
    if (gun == nullptr) return nullptr;
    StepUntil([gun] { return gun->IsEntryFinished(); });
    return gun;
}

void MiniMissileTest::Shoot() {
    m_Gun[0].shot = true;
    Step();
    m_Gun[0].shot = false;
}

void MiniMissileTest::Volley(MiniMissileGun* gun) {
    const size_t before = Missiles().size();
    Shoot();
    // Compares with the count before the press, so missiles still flying from an earlier volley
    // are not taken for the new one.
    StepUntil([before] { return Missiles().size() > before; }, 3);
    EXPECT_EQ(gun->GetChargedCount(), 0);
}

Enemy* MiniMissileTest::Spawn(int32_t id, int32_t type, float x, float y, float z) {
    Enemy* enemy =
        Enemy::Create(id, type, SceneMgr_GetRootNode(), KaVector{x, y, z, 1.0f}, SceneNodeRotation{}, -1);
    EXPECT_NE(enemy, nullptr);
    if (enemy == nullptr) return nullptr;
    enemy->SetHitPoints(10.0f);
    enemy->SetKillable(1);
    // The last test form is the one that Enemy::Create has just made, so no other enemy may be
    // created in between.
    testsupport::LastTestForm()->SetModel(DataMgr_CreateObject3D(140, 0), 1);
    m_Spawned.push_back(enemy);
    m_EnemyMgr->Register(enemy);
    return enemy;
}

D3DXVECTOR3 MiniMissileTest::NodeWorld(Enemy* enemy, int32_t node) {
    KaMatrix pose;
    enemy->GetEntity(-1)->GetNodeMatrix(&pose, node, 1);
    KaMatrix world;
    enemy->GetWorldMatrix(&world);
    // Matrices apply from left to right here: first the node's pose inside the entity, then the
    // enemy's world matrix.
    return WeaponTranslationOf(WeaponToD3DX(pose) * WeaponToD3DX(world));
}

UIShootPoint* MiniMissileTest::Reticle() const {
    return m_UI->GetShootPoint(0);
}

}  // namespace playertest
