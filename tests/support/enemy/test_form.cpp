/*
 * Stands in for a real form under an enemy, so that tests can see which hooks the enemy calls.
 * RegisterTestForm swaps the constructor in for a type, an enemy of that type then gets a
 * TestForm, and LastTestForm returns the newest one. UnregisterTestForm restores the earlier
 * constructor.
 */
#include "support/enemy/test_form.h"

#include "enemy/enemy_form_factory.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "support/enemy/factory_slots.h"

namespace testsupport {

namespace {
TestForm* g_LastTestForm = nullptr;

// The form takes its owner's type, so one constructor serves every registered id.
EnemyForm* MakeTestForm(Enemy* owner) {
    return new TestForm(owner, owner != nullptr ? owner->GetTypeId() : 0);
}
}  // namespace

TestForm::TestForm(Enemy* owner, int32_t type)
    : EntityObj(nullptr, 0, "TestForm"), EnemyForm(owner), type(type) {
    g_LastTestForm = this;
    SetSpecialWeaponModule(&module);
    // Like a real form, it lives on a node of its own, here under the placeholder so that it
    // follows the enemy's place.
    ::SceneNode* parent =
        owner != nullptr && owner->GetPlaceholder() != nullptr ? owner->GetPlaceholder()->GetNode() : nullptr;
    // With no owner or no placeholder node the form stays out of the scene, and the creator still
    // holds its first reference.
    if (parent == nullptr) return;
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    auto* node = new ::SceneNode(parent, identity);
    node->Attach(this);
    node->Release();
    // The node holds the form from here on. The class name is needed: a plain Release would call
    // the form's own hook, which counts and leaves the scene.
    Grabable::Release();
}

void TestForm::Release() {
    ++released;
    RemoveFromScene();
}

void TestForm::OnDamaged(float damage) {
    ++damagedCalls;
    lastDamage = damage;
    // Runs after the fields are set, so the callback sees this hit in them. An empty function is
    // skipped, as calling it would throw.
    if (onDamaged) onDamaged(damage);
}

void TestForm::OnDefeatedByExplosionWave() {
    ++defeatedByWave;
    EnemyForm::OnDefeatedByExplosionWave();
}

void TestForm::GetAttackMarkAnchor(int32_t bodyPart, EntityObj** entity, int32_t* node, KaMatrix* matrix) {
    anchorParts.push_back(bodyPart);
    *entity = this;
    *node = anchorNode;
    KaMatrixIdentity(matrix);
    // Elements 12 to 14 hold the translation: an offset of 0, 2, 0 puts the anchor 2 up on y,
    // unturned.
    matrix->m[12] = anchorOffset[0];
    matrix->m[13] = anchorOffset[1];
    matrix->m[14] = anchorOffset[2];
}

void TestForm::OnExplosionWaveHit(int32_t player, float dirX, float dirY, float dirZ, int32_t kind, float damage,
                                  float energy, int32_t waveId, int32_t reaction) {
    // While recording, the base is not called, so the hit has no further effect here and its
    // damage and energy are dropped.
    if (!recordWaves) {
        EnemyForm::OnExplosionWaveHit(player, dirX, dirY, dirZ, kind, damage, energy, waveId, reaction);
        return;
    }
    waves.push_back(WaveHit{player, {dirX, dirY, dirZ}, kind, waveId, reaction});
}

void RegisterTestForm(int32_t type) {
    SwapFormConstructor(type, &MakeTestForm);
}

void UnregisterTestForm(int32_t type) {
    RestoreFormConstructor(type);
}

TestForm* LastTestForm() {
    return g_LastTestForm;
}

}  // namespace testsupport
