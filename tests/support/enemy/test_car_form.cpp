/*
 * Lets a test drive a vehicle form and read afterwards what the form was asked to do. The options
 * pass MakeTestCarForm to the bench as the constructor; each new form puts itself in g_LastCar,
 * and LastTestCarForm returns it until it is destroyed. The overrides note the call in a list and
 * mostly hand on to the base, so the normal behaviour still runs.
 */
#include "support/enemy/test_car_form.h"

#include "enemy/enemy.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_rigid_body.h"
#include "game/data_mgr.h"
#include "game/script_mgr.h"
#include "physics/collision_shape.h"
#include "scenegfx/math/ka_matrix.h"

namespace testsupport {

namespace {

TestCarForm* g_LastCar = nullptr;

}  // namespace

TestCarForm::TestCarForm(Enemy* owner)
    : EnemyForm_CAR(owner, DataMgr_CreateObject3D(kFormBenchBank, 0)),
      type(owner != nullptr ? owner->GetTypeId() : 0) {
    g_LastCar = this;
}

TestCarForm::~TestCarForm() {
    if (destroyed != nullptr) *destroyed = true;
    // Only the newest form clears the pointer; when an older car goes, the newer one can still be
    // found.
    if (g_LastCar == this) g_LastCar = nullptr;
}

void TestCarForm::GetBodyPartOffsetMatrix(KaMatrix* out, int32_t /*bodyPart*/) {
    KaMatrixIdentity(out);
}

void TestCarForm::GetBodyPartWorldMatrix(int32_t bodyPart, KaMatrix* out) {
    GetNodeMatrix(out, GetBodyPartNode(bodyPart), 1);
}

void TestCarForm::Explode(int32_t kind) {
    explodedKinds.push_back(kind);
    // Runs before the effect, so values the script changes are in place when the blast is spawned.
    if (!explodeScript.empty()) RunScriptString(explodeScript.c_str());
    SpawnExplosionEffect();
}

void TestCarForm::CreateBodyCollision() {
    calls.push_back("collision");
    auto* shape = new BoxShape(kTestCarHalfExtents[0], kTestCarHalfExtents[1], kTestCarHalfExtents[2]);
    auto* body = new EnemyRigidBody(shape, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));
    // The body holds the shape by now, so the reference from new is given up here.
    shape->Release();
    const float at[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    AttachBodyPartCollision(GetEnemy(), 0, body, at, SceneNodeRotation{});
    body->SetContactCallback(
        ContactCallback(static_cast<EnemyForm_CAR*>(this), &EnemyForm_CAR::OnBodyContact));
    SetBodyCollision(body);
}

PlixEffect* TestCarForm::CreateCommonEffect(int32_t index, ::SceneNode* node, int32_t layer, float delay) {
    PlixEffect* effect = EnemyForm_CAR::CreateCommonEffect(index, node, layer, delay);
    // The base has to run first because the record keeps its result, a null one included.
    // CountEffects therefore counts requests, not living effects.
    effects.push_back(EffectCall{index, layer, delay, effect});
    return effect;
}

int32_t TestCarForm::CountEffects(int32_t index) const {
    int32_t count = 0;
    for (const EffectCall& call : effects) count += call.index == index ? 1 : 0;
    return count;
}

EnemyForm* MakeTestCarForm(Enemy* owner) {
    return new TestCarForm(owner);
}

FormBenchOptions TestCarBenchOptions(int32_t type, const char* script, std::vector<PathKey> path) {
    FormBenchOptions options;
    options.type = type;
    options.constructor = &MakeTestCarForm;
    options.script = script;
    options.path = std::move(path);
    return options;
}
TestCarForm* LastTestCarForm() {
    return g_LastCar;
}

}  // namespace testsupport
