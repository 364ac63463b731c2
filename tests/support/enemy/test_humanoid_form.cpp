/*
 * Gives tests a humanoid form with real part bodies, plus recorders for the two things such a form
 * talks to: the player side and the achievement events. The form reads its parts from one shared
 * table, which supplies the nodes, the offset matrices and the shapes of the collisions. The
 * recorders install themselves when constructed and uninstall when destroyed, so a test keeps them
 * alive for as long as it wants calls noted.
 */
#include "support/enemy/test_humanoid_form.h"

#include "enemy/enemy_alloc.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_form_factory.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/special_weapon_module.h"
#include "game/achievement/achievement_system.h"
#include "physics/collision_shape.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/enemy/factory_slots.h"

namespace testsupport {

namespace {

TestHumanoidForm* g_LastForm = nullptr;
AchievementEvents* g_Events = nullptr;

EnemyForm* MakeForm(Enemy* owner) { return new TestHumanoidForm(owner); }

// The observer is a plain function, so it reaches the living recorder through g_Events. The second
// argument is not kept.
void ObserveEvent(int32_t msg, int32_t) {
    if (g_Events != nullptr) g_Events->events.push_back(msg);
}

}  // namespace

TestHumanoidForm::TestHumanoidForm(Enemy* owner)
    : EnemyForm_Humanoid(owner), type(owner != nullptr ? owner->GetTypeId() : 0) {
    g_LastForm = this;
}

const EnemyForm_Humanoid_BodyPart& TestHumanoidForm::Table() {
    // Built on the first call and kept until the program ends, so its shapes outlive the forms
    // that use them.
    static EnemyForm_Humanoid_BodyPart* table = [] {
        auto* built = new EnemyForm_Humanoid_BodyPart();
        const float none[3] = {0.0f, 0.0f, 0.0f};
        const float body[3] = {0.0f, 0.0f, 0.0f};
        const float chest[3] = {0.0f, 1.0f, 0.0f};
        const float head[3] = {0.0f, 2.0f, 0.0f};
        // A quarter turn in radians about x. Only the chest has it, so a matrix that ignores the
        // part's angles shows up there.
        const float turned[3] = {1.5707964f, 0.0f, 0.0f};
        built->Add(kTestHumanoidBody, 0, NewCapsuleShape(1, 0.3f, 0.6f), body, none);
        built->Add(kTestHumanoidChest, 3, NewCapsuleShape(1, 0.3f, 0.4f), chest, turned);
        built->Add(kTestHumanoidHead, 0, new BoxShape(0.25f, 0.25f, 0.25f), head, none);
        return built;
    }();
    return *table;
}

int32_t TestHumanoidForm::GetBodyPartNode(int32_t bodyPart) {
    return Table().GetPartNode(bodyPart);
}

void TestHumanoidForm::GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) {
    float offset[4];
    int32_t angles[3];
    Table().GetPartOffset(bodyPart, offset);
    Table().GetPartAngles(bodyPart, angles);
    KaMatrixIdentity(out);
    // The angles went into the table in radians and come back as the integers this call takes. The
    // turn comes before the translation is set, so the offset itself is not turned: the chest
    // stays at 0, 1, 0.
    KaMatrixRotateXYZAngSelf(out, angles[0], angles[1], angles[2]);
    const KaVector at{offset[0], offset[1], offset[2], 1.0f};
    KaMatrixSetTranslation(out, &at);
}

void TestHumanoidForm::CreateBodyPartCollisions() {
    for (const auto& [part, record] : Table().GetRecords()) {
        // Grab and Release balance around the constructor, so the table keeps its own reference
        // and the next form can use the same shape.
        record.shape->Grab();
        auto* body = new EnemyRigidBody(record.shape, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));
        record.shape->Release();
        SceneNodeRotation rotation{};
        AttachBodyPartCollision(GetEnemy(), part, body, record.offset, rotation);
        AddPartBody(part, body);
    }
}

PlixEffect* TestHumanoidForm::CreateCommonEffect(int32_t index, ::SceneNode* node, float delay) {
    PlixEffect* effect = EnemyForm_Humanoid::CreateCommonEffect(index, node, delay);
    effects.push_back(EffectCall{index, delay, effect});
    return effect;
}

void RegisterTestHumanoidForm(int32_t type) { SwapFormConstructor(type, &MakeForm); }
void UnregisterTestHumanoidForm(int32_t type) { RestoreFormConstructor(type); }
TestHumanoidForm* LastTestHumanoidForm() { return g_LastForm; }

// Use one at a time: a second one takes over the three hooks, and whichever is destroyed first
// sets them to null instead of restoring the other.
HumanoidPlayerSide::HumanoidPlayerSide() {
    PlayerMgr_SetQueries(this);
    WeaponMgr_SetQueries(this);
    PlayerMgr_SetEnemyHitHandler(this);
}

HumanoidPlayerSide::~HumanoidPlayerSide() {
    PlayerMgr_SetQueries(nullptr);
    WeaponMgr_SetQueries(nullptr);
    PlayerMgr_SetEnemyHitHandler(nullptr);
}

int32_t HumanoidPlayerSide::CountCommands(int32_t player, int32_t command) const {
    int32_t count = 0;
    for (const CommandCall& call : commands) count += call.player == player && call.command == command ? 1 : 0;
    return count;
}

// Adds up the values of command 0 only. Values 100 and 50 under command 0 and 7 under command 3
// give 150.
int32_t HumanoidPlayerSide::ScoreOf(int32_t player) const {
    int32_t score = 0;
    for (const CommandCall& call : commands)
        if (call.player == player && call.command == 0) score += call.value;
    return score;
}

AchievementEvents::AchievementEvents() {
    // Set before the observer goes in, and cleared after it comes out, so an event in between
    // finds a recorder.
    g_Events = this;
    SetAchievementEventObserver(&ObserveEvent);
}

AchievementEvents::~AchievementEvents() {
    SetAchievementEventObserver(nullptr);
    g_Events = nullptr;
}

int32_t AchievementEvents::Count(int32_t event) const {
    int32_t count = 0;
    for (const int32_t e : events) count += e == event ? 1 : 0;
    return count;
}

}  // namespace testsupport
