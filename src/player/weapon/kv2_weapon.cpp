/*
 * Holds a weapon model in front of the camera, turned along the player's aim, and reports recoil
 * to the shell. Main places the model before anything else, whatever the player's state, so the
 * aim is fresh when UpdateEquipped or the idle recoil countdown runs. The model sits on a scene
 * node of its own, which the destructor marks dead. Subclasses hook in through UpdateEquipped and
 * AdjustAimDirection, while SendRecoil remembers what it last reported.
 */
#include "player/weapon/kv2_weapon.h"

#include "app/frame_timer.h"
#include "cabinet/gun/gun_mgr.h"
#include "cabinet/shell/shell_mgr.h"
#include "game/data_mgr.h"
#include "game/game_mgr_services.h"
#include "player/player_mgr_services.h"
#include "player/weapon/kv2_weapon_mgr.h"
#include "player/weapon/weapon_camera.h"
#include "player/weapon/weapon_matrix.h"
#include "scene/entity/entity_obj.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_random.h"

namespace {

constexpr int32_t kWeaponPlayingState = 3;
constexpr int32_t kWeaponRecoilMessage = 15;
// 65536 of these angle units make a full turn: 65536 * 9.58738e-05 is about 6.2832, so 16384 is a
// right angle.
constexpr float kWeaponAngleToRadians = 9.58738e-05f;
constexpr int32_t kPlainWeaponBank = 7;
constexpr int32_t kPlainWeaponEntry = 10;
constexpr int32_t kLighteningKind = 2;
constexpr int32_t kLaserKind = 3;

}  // namespace

float RandomSigned(float x) {
    return KaMathRandFloat(2.0f * x) - x;
}

KV2Weapon::KV2Weapon(int32_t player, int32_t kind, KaObject3D* model)
    : SceneObj(""),
      m_Player(player),
      m_Kind(kind),
      m_ViewOffset(player != 0 ? 0.225f : -0.18f, -0.208f, -0.68f, 1.0f) {
    if (model == nullptr) return;
    KaMatrix identity;
    D3DXMATRIX d3dIdentity;
    D3DXMatrixIdentity(&d3dIdentity);
    identity = WeaponToKa(d3dIdentity);
    auto* node = new SceneNode(SceneMgr_GetRootNode(), identity);
    m_Model = new EntityObj(model, 1, "");
    m_Model->SetVisible(1);
    node->Attach(m_Model);
    node->Release();
}

KV2Weapon::~KV2Weapon() {
    // The manager lists weapons by bare pointer, so the entry has to go before this object does.
    if (KV2WeaponMgr* mgr = WeaponMgr_Get()) mgr->ForgetWeapon(this);
    if (m_Model == nullptr) return;
    if (SceneNode* node = m_Model->GetNode()) node->SetDead();
    m_Model->Release();
    m_Model = nullptr;
}

void KV2Weapon::Main() {
    PlaceInViewSpace();
    if (PlayerMgr_GetState(m_Player) == kWeaponPlayingState) {
        UpdateEquipped();
        return;
    }
    // Outside play a recoil still on has to end: at once with m_StopRecoilWhenIdle, else when the
    // timer reaches m_RecoilDuration. The timer is then parked one past the duration, and
    // SendRecoil drops the repeated off reports of later frames.
    if (m_RecoilKind == 0) return;
    if (m_StopRecoilWhenIdle != 0) {
        SendRecoil(0);
    } else if (m_RecoilTimer >= m_RecoilDuration) {
        SendRecoil(0);
        m_RecoilTimer = m_RecoilDuration + 1.0f;
    } else {
        m_RecoilTimer += FrameTimer_GetDeltaNOGS();
    }
}

void KV2Weapon::RequestFinish() {
    m_FinishRequested = 1;
    m_Finished = 1;
}

void KV2Weapon::SendRecoil(int32_t on) {
    // Auto-play turns an on request into an off report, which also ends a recoil already on. Both
    // sent flags start at 0, so the first report goes out whichever it is. Player 0, on, with
    // recoil kind 2 sends {1, 1, 2}.
    const bool reportOn = on != 0 && !GmMgr_IsAutoPlay();
    if (reportOn) {
        if (m_RecoilOnSent != 0) return;
        m_RecoilOnSent = 1;
        m_RecoilOffSent = 0;
    } else {
        if (m_RecoilOffSent != 0) return;
        m_RecoilOnSent = 0;
        m_RecoilOffSent = 1;
    }
    const uint8_t payload[3] = {static_cast<uint8_t>(m_Player + 1), static_cast<uint8_t>(reportOn ? 1 : 0),
                                m_RecoilKind};
    ShellMgr_Send(kWeaponRecoilMessage, payload, 3);
}

void KV2Weapon::PlaceInViewSpace() {
    KaCamera* camera = WeaponCamera_Get();
    if (camera == nullptr) return;
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovRH(&projection, static_cast<float>(camera->GetFovy()) * kWeaponAngleToRadians,
                               camera->GetAspect(), camera->GetNear(), camera->GetFar());
    D3DXMATRIX view;
    D3DXMATRIX inverseView;
    WeaponCamera_GetView(&view, &inverseView);

    float u = 0.5f;
    float v = 0.5f;
    GunMgr_GetShotPositionNormalized(&u, &v, static_cast<uint8_t>(m_Player), 0);
    // Dividing by _11 and _22 undoes the projection: the screen centre (0.5, 0.5) gives (0, 0,
    // -1), straight ahead in a right-handed view, and v = 0 points to the upper edge. With w = 0
    // the inverse view turns the ray without moving it.
    const D3DXVECTOR4 ray = WeaponNormalize4(
        D3DXVECTOR4((2.0f * u - 1.0f) / projection._11, (1.0f - 2.0f * v) / projection._22, -1.0f, 0.0f));
    m_AimDirection = WeaponNormalize4(WeaponTransform4(ray, inverseView));
    const D3DXVECTOR4 gun = WeaponTransform4(m_ViewOffset, inverseView);

    D3DXVECTOR4 d = m_AimDirection;
    AdjustAimDirection(&d);
    // The side axis is levelled in camera space, so the weapon stays level with the horizon.
    const D3DXVECTOR3 side0 = WeaponNormalize3(D3DXVECTOR3(d.z, 0.0f, -d.x));
    D3DXVECTOR4 sideCamera = WeaponTransform4(D3DXVECTOR4(side0, 0.0f), view);
    sideCamera.y = 0.0f;
    const D3DXVECTOR4 sideWorld = WeaponTransform4(sideCamera, inverseView);
    const D3DXVECTOR3 side = WeaponNormalize3(D3DXVECTOR3(sideWorld.x, sideWorld.y, sideWorld.z));
    const D3DXVECTOR3 forward(d.x, d.y, d.z);
    D3DXVECTOR3 up;
    D3DXVec3Cross(&up, &forward, &side);
    up = WeaponNormalize3(up);

    const D3DXMATRIX basis(side.x, side.y, side.z, 0.0f, up.x, up.y, up.z, 0.0f, d.x, d.y, d.z, d.w, 0.0f,
                           0.0f, 0.0f, 1.0f);
    D3DXMATRIX local;
    D3DXMatrixTranslation(&local, m_LocalOffset.x, m_LocalOffset.y, m_LocalOffset.z);
    D3DXMATRIX place;
    D3DXMatrixTranslation(&place, gun.x, gun.y, gun.z);
    // Row vectors pass from left to right: the model is turned, then shifted by m_LocalOffset
    // along world axes, then moved to the gun point.
    const D3DXMATRIX world = basis * local * place;

    if (m_Model == nullptr || m_Model->GetNode() == nullptr) return;
    SceneNode* node = m_Model->GetNode();
    node->SetLocalMatrix(WeaponToKa(world));
    m_Model->SetScale(m_Scale.x, m_Scale.y, m_Scale.z);
    // GetModelPosition reads the node's world matrix, which would otherwise still hold the earlier
    // place.
    node->UpdateWorldMatrix();
}

D3DXVECTOR3 KV2Weapon::GetModelPosition() const {
    if (m_Model == nullptr || m_Model->GetNode() == nullptr) return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    return WeaponTranslationOf(WeaponToD3DX(m_Model->GetNode()->GetWorldMatrix()));
}

D3DXMATRIX KV2Weapon::GetNodeMatrix(int32_t node) const {
    D3DXMATRIX out;
    D3DXMatrixIdentity(&out);
    if (m_Model == nullptr) return out;
    KaMatrix pose;
    m_Model->GetNodeMatrix(&pose, node, 1);
    return WeaponToD3DX(pose);
}

Lightening::Lightening(int32_t player)
    : KV2Weapon(player, kLighteningKind, DataMgr_CreateObject3D(kPlainWeaponBank, kPlainWeaponEntry)) {}

Laser::Laser(int32_t player)
    : KV2Weapon(player, kLaserKind, DataMgr_CreateObject3D(kPlainWeaponBank, kPlainWeaponEntry)) {}
