/*
 * Places a smoke effect on its own node under the scene root and moves that node along with the
 * owner's body part on each Main call. Stop lets go of the owner and starts a countdown, after
 * which Main drops the effect and marks this object's own node dead.
 */
#include "enemy/troop/ground_effect_generator_b2c.h"

#include "app/frame_timer.h"
#include "enemy/enemy.h"
#include "enemy/enemy_form.h"
#include "game/data_mgr.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"

namespace ground_effect_generator_b2c {

constexpr int32_t kRootPart = 193;
constexpr float kAhead = 6.0f;
constexpr int32_t kSortGroup = 126;

}  // namespace ground_effect_generator_b2c

GroundEffectGenerator_B2C::GroundEffectGenerator_B2C(EnemyForm* owner) : SceneObj(""), m_Owner(owner) {
    SceneNode* root = SceneMgr_GetRootNode();
    const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, kB2CSmokeEffect);
    // Leaves m_Effect null; the other methods check for that, and the countdown still works.
    if (root == nullptr || data == nullptr) return;
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    auto* node = new SceneNode(root, identity);
    m_Effect = new PlixEffect(0, data);
    m_Effect->Start();
    node->Attach(m_Effect);
    node->Release();
    m_Effect->m_SortGroupOn = 1;
    m_Effect->m_SortGroup = ground_effect_generator_b2c::kSortGroup;
}

GroundEffectGenerator_B2C::~GroundEffectGenerator_B2C() {
    m_Owner = nullptr;
    DropEffect();
}

void GroundEffectGenerator_B2C::DropEffect() {
    if (m_Effect == nullptr) return;
    // The node is reached through the effect, so it has to be marked dead before the effect is
    // released.
    if (SceneNode* node = m_Effect->GetNode()) node->SetDead();
    m_Effect->Release();
    m_Effect = nullptr;
}

void GroundEffectGenerator_B2C::Follow() {
    if (m_Owner == nullptr || m_Effect == nullptr) return;
    SceneNode* node = m_Effect->GetNode();
    Enemy* enemy = m_Owner->GetEnemy();
    if (node == nullptr || enemy == nullptr) return;
    KaMatrix ahead, part, world, placed, local;
    KaMatrixIdentity(&ahead);
    const KaVector move{0.0f, 0.0f, ground_effect_generator_b2c::kAhead, 1.0f};
    KaMatrixSetTranslation(&ahead, &move);
    m_Owner->GetBodyPartWorldMatrix(ground_effect_generator_b2c::kRootPart, &part);
    enemy->GetWorldMatrix(&world);
    // The offset is applied first, so it runs along the part's own z axis and turns with the part.
    KaMatrixMultiplyAffine(&placed, &ahead, &part);
    KaMatrixMultiplyAffine(&local, &placed, &world);
    node->SetLocalMatrix(local);
}

void GroundEffectGenerator_B2C::Main() {
    // After Stop the owner is null, so this returns at once and the smoke stays where it was.
    Follow();
    if (m_Stopping == 0) return;
    // At a delta of 1.0 per call the linger of 300 lasts 300 calls.
    m_LingerTime -= FrameTimer_GetDeltaNOGS();
    if (m_LingerTime > 0.0f) return;
    DropEffect();
    if (SceneNode* own = GetNode()) own->SetDead();
}

void GroundEffectGenerator_B2C::Stop() {
    // Clearing the owner means it is not read during the linger. A second Stop restarts the
    // countdown.
    m_Owner = nullptr;
    m_Stopping = 1;
    m_LingerTime = kB2CSmokeLinger;
    if (m_Effect != nullptr) m_Effect->StopEmission();
}
