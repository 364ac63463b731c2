/*
 * Plays a brief effect that drifts at right angles to a hit's normal. JumpBullet_Create reads the
 * camera, has JumpBullet_Orientation turn the attack's vectors into a matrix and puts the bullet
 * under the scene root. From then on Main places the effect and moves its position on, Draw and
 * Post work on it in one render channel, and the base class counts the life that ends it.
 */
#include "player/weapon/jump_bullet.h"

#include "app/frame_timer.h"
#include "game/game_math.h"
#include "objects/object_helpers.h"
#include "player/weapon/weapon_effect_player.h"
#include "player/weapon/weapon_matrix.h"
#include "render/render_channel_services.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "vfx/effect/plixomen_forester.h"

namespace {

template <class Step>
void OnJumpBulletChannel(Step step) {
    // The channel selected before is put back after the step, so later drawing is not redirected.
    // If the bullet's channel cannot be selected, the step is skipped.
    const int32_t previous = RenderChannel_GetCurrentIndex();
    if (RenderChannel_Select(JumpBullet::kChannel) == nullptr) return;
    step();
    if (previous >= 0) RenderChannel_Select(previous);
}

D3DXVECTOR3 ThreeOf(const float v[4]) {
    return D3DXVECTOR3(v[0], v[1], v[2]);
}

}  // namespace

JumpBullet::JumpBullet(int32_t, const D3DXMATRIX& orientation, const D3DXVECTOR4& position,
                       const D3DXVECTOR4& direction)
    : m_Orientation(orientation), m_EffectPosition(position), m_EffectDirection(direction) {
    if (const PlixEffectData* data = WeaponEffectData(kEffect)) m_Unit = EffectUnitPool_Take(data);
    if (m_Unit != nullptr) m_Forester = m_Unit->GetForester();
    if (m_Forester != nullptr) m_Forester->Restart(-1);
    m_Life = kLifeFrames;
}

JumpBullet::~JumpBullet() {
    // The forester comes from the lent unit, so it is stopped and its pointer cleared before the
    // unit is given up.
    if (m_Forester != nullptr) m_Forester->Stop(-1);
    m_Forester = nullptr;
    m_Unit.reset();
}

void JumpBullet::Pre() {
    KV2Bullet::Pre();
    if (m_Forester != nullptr) m_Forester->EraseFinished();
}

void JumpBullet::Main() {
    KV2Bullet::Main();
    if (m_Forester == nullptr) return;
    const float delta = FrameTimer_GetDeltaGS();
    D3DXMATRIX place = m_Orientation;
    // The effect is placed before the position moves, so it first shows at the spawn point: with
    // deltas of 1 its two frames lie 0 and 2.5 along the direction.
    place._41 = m_EffectPosition.x;
    place._42 = m_EffectPosition.y;
    place._43 = m_EffectPosition.z;
    m_Forester->SetRootTimeStep(delta);
    m_Forester->SetBaseMatrix(WeaponToKa(place));
    m_Forester->FollowJoint(nullptr);
    m_EffectPosition += m_EffectDirection * (kSpeed * delta);
}

void JumpBullet::Draw() {
    KV2Bullet::Draw();
    if (m_Forester == nullptr) return;
    OnJumpBulletChannel([this] { m_Forester->Draw(); });
}

void JumpBullet::Post() {
    KV2Bullet::Post();
    if (m_Forester == nullptr) return;
    OnJumpBulletChannel([this] { m_Forester->EndFrame(); });
}

D3DXMATRIX JumpBullet_Orientation(const JumpBulletSpawn& record, const D3DXVECTOR3& view) {
    // The resulting y is the attack's direction laid onto the plane of the normal. Direction (1,
    // 0, -1) with normal (0, 0, 1) gives x = (0, 1, 0) and y = (1, 0, 0); a view of (-1, 0, 0)
    // then has a negative dot product and flips y.
    const D3DXVECTOR3 away = -ThreeOf(record.direction);
    const D3DXVECTOR3 normal = ThreeOf(record.normal);
    D3DXVECTOR3 x;
    D3DXVec3Cross(&x, &away, &normal);
    x = WeaponNormalize3(x);
    D3DXVECTOR3 y;
    D3DXVec3Cross(&y, &x, &normal);
    y = WeaponNormalize3(y);
    if (D3DXVec3Dot(&y, &view) < 0.0f) y = -y;
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXMATRIX basis;
    MatrixBasisFromDirection(&basis, &y, &up);
    return basis;
}

void JumpBullet_Create(const JumpBulletSpawn& record) {
    SceneNode* root = SceneMgr_GetRootNode();
    if (root == nullptr) return;
    KaVector eye{};
    KaVector target{};
    CamCtrlMgr_GetCameraPos(&eye);
    CamCtrlMgr_GetTargetPos(&target);
    const D3DXVECTOR3 view = WeaponNormalize3(D3DXVECTOR3(target.x - eye.x, target.y - eye.y, target.z - eye.z));
    const D3DXMATRIX orientation = JumpBullet_Orientation(record, view);
    const D3DXVECTOR4 position(record.point[0], record.point[1], record.point[2], record.point[3]);
    const D3DXVECTOR4 direction(orientation._31, orientation._32, orientation._33, 0.0f);
    auto* bullet = new JumpBullet(record.player, orientation, position, direction);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // The node can stay at the identity because Main gives the effect its own matrix.
    SceneNode* node = NewSceneNodeWithMatrix(root, WeaponToKa(identity));
    node->Attach(bullet);
    node->Release();
    bullet->Release();
}
