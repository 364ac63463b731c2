/*
 * Prepares the world the snipe tests run in and takes it down again. SetUp lays tuning keys and
 * fixed random seeds over the weapon fixture, swaps in a game whose frame number a task raises,
 * and builds the enemy manager. Spawn adds one entry each to m_Spawned and m_Bodies, so that
 * Record can find an enemy's body by index and hang a hit listener on its collision object.
 * TearDown deletes the manager before releasing the enemies, puts the old game queries back before
 * the base teardown, and resets the snipe core and spine mask after it.
 */
#include "player/snipe_fixture.h"

#include "enemy/enemy.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_rigid_body.h"
#include "physics/collision_shape.h"
#include "player/snipe/scope_mask.h"
#include "player/snipe/snipe_gun_core.h"
#include "player/snipe/spine_mask.h"
#include "scene/collision_obj.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_random.h"
#include "support/enemy/test_form.h"

namespace playertest {
namespace {

// SetUp loads these before each test; a test changes a single key with a later Lua or
// SetScriptGlobalNumber call.
constexpr const char* kSnipeKeys = R"(
SNIPE_SHOOT_DELTA = 4 SNIPE_GUN_SHOOT_INVINCIBLE_TIMER = 5
SNIPE_BULLET_SPEED = 2 SNIPE_BULLET_LIFE_TIME = 60 SNIPE_BULLET_RANGE = 100 SNIPE_BULLET_DAMAGE = 7
SNIPE_FADE_IN_TIME = 10 SNIPE_GUN_ZOOM_OFFSET = 0.5 SNIPE_GUN_VIBRATE_TIMER = 8
SNIPE_ZOOM_IN_CURVE_CTRL0_X = 0.3 SNIPE_ZOOM_IN_CURVE_CTRL0_Y = 0.0
SNIPE_ZOOM_IN_CURVE_CTRL1_X = 0.7 SNIPE_ZOOM_IN_CURVE_CTRL1_Y = 1.0
ENEMY_COMMON_SHAKE_FREQUENCY = 3 ENEMY_COMMON_SHAKE_AMPLITUDE = 2 ENEMY_COMMON_SHAKE_ATTENUATION = 0.25
)";

// Advances the game frame number at the start of every frame.
class FrameCounterTask final : public MlTask {
public:
    FrameCounterTask(MlTask* parent, FrameCountingGame* game) : MlTask(parent), m_Game(game) {}
    void Pre() override { ++m_Game->frames; }

private:
    FrameCountingGame* m_Game;
};

}  // namespace

void SnipeTest::SetUp() {
    WeaponTest::SetUp();
    Lua(kSnipeKeys);
    KaMathSetFloatSeed(4321, 0);
    KaMathSetIntSeed(77, 0);
    // From here the frame number comes from m_Counting, which passes the other queries on to
    // m_Game.
    GmMgr_SetQueries(&m_Counting);
    testsupport::RegisterTestForm(kSnipeFormType);
    m_EnemyMgr = new EnemyMgr(new MlTask(m_Unwalked.get()));
    new FrameCounterTask(m_Root, &m_Counting);
}

void SnipeTest::TearDown() {
    delete m_EnemyMgr;
    m_EnemyMgr = nullptr;
    for (Enemy* enemy : m_Spawned) enemy->Grabable::Release();
    m_Spawned.clear();
    m_Bodies.clear();
    GmMgr_SetQueries(&m_Game);
    WeaponTest::TearDown();
    SnipeGunCore_ResetForTest();
    SpineMask_ResetForTest();
    testsupport::UnregisterTestForm(kSnipeFormType);
}

SnipeGun* SnipeTest::Equip(int32_t player) {
    // A second call, for the other player, has to use the manager already in place instead of
    // setting up the weapons again.
    KV2WeaponMgr* mgr = WeaponMgr_Get() != nullptr ? WeaponMgr_Get() : ReadyWithWeapons();
    if (player == 1) {
        Join(1);
        Steps(2);
    }
    mgr->SetWeaponNow(player, SnipeGun::kKind, 600.0f);
    auto* gun = dynamic_cast<SnipeGun*>(mgr->GetWeapon(player));
    EXPECT_NE(gun, nullptr);
    return gun;
}

Enemy* SnipeTest::Spawn(int32_t id, float x, float y, float z, bool body) {
    Enemy* enemy = Enemy::Create(id, kSnipeFormType, SceneMgr_GetRootNode(), KaVector{x, y, z, 1.0f},
                                 SceneNodeRotation{}, -1);
    EXPECT_NE(enemy, nullptr);
    if (enemy == nullptr) return nullptr;
    enemy->SetHitPoints(10.0f);
    m_Spawned.push_back(enemy);
    m_EnemyMgr->Register(enemy);
    if (body) {
        auto* box = new EnemyRigidBody(new BoxShape(0.5f, 0.5f, 0.5f), D3DXVECTOR3(x, y, z), D3DXVECTOR3(0, 0, 0));
        box->GetShape()->Release();
        const float offset[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        AttachBodyPartCollision(enemy, 0, box, offset, SceneNodeRotation{});
        m_Bodies.push_back(box);
        // Released only after the attach, once the box belongs to the enemy's body part; m_Bodies
        // keeps a bare pointer.
        box->Release();
    } else {
        // Keeps the index in step with m_Spawned, which Record relies on.
        m_Bodies.push_back(nullptr);
    }
    return enemy;
}

Target* SnipeTest::Record(Enemy* enemy) {
    for (size_t i = 0; i < m_Spawned.size(); ++i) {
        if (m_Spawned[i] != enemy || m_Bodies[i] == nullptr) continue;
        auto* owner = dynamic_cast<CollisionObj*>(GetGrabableOwner(m_Bodies[i]));
        if (owner == nullptr) break;
        auto target = std::make_unique<Target>();
        target->object = owner;
        // The listener holds the bare address of the Target. Moving the unique_ptr into m_Targets
        // does not move the object, so the address stays good as the vector grows.
        owner->GetHitListeners().insert(HitListener(target.get(), &Target::OnHit));
        m_Targets.push_back(std::move(target));
        return m_Targets.back().get();
    }
    ADD_FAILURE() << "no body to record";
    return nullptr;
}

float SnipeTest::Mask() const {
    return m_Slots.Slot(kScopeMaskSlot).frame;
}

}  // namespace playertest
