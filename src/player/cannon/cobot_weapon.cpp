#include "player/cannon/cobot_weapon.h"

#include <algorithm>
#include <cmath>

#include "app/display_mode.h"
#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "cabinet/gun/gun_mgr.h"
#include "enemy/enemy_alloc.h"
#include "enemy/troop/geometry_helpers.h"
#include "game/data_mgr.h"
#include "game/game_math.h"
#include "game/screen_layout.h"
#include "game/script_globals.h"
#include "objects/common/object_math.h"
#include "objects/object_helpers.h"
#include "player/cannon/zkn_cannon_bullet.h"
#include "player/player_mgr.h"
#include "player/player_mgr_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/entity/entity_obj.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_math_scalar.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "scenegfx/math/ka_vector.h"
#include "scenegfx/screen/ka_screen.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_variants.h"
#include "vfx/objects/scene_effect_helpers.h"

namespace {

// The aim points are the gun manager's display pixels; the cannon's screen figures are those of
// the 1280 x 720 display and scale with the display it runs on.
constexpr float kCobotDesignWidth = 1280.0f;
constexpr float kCobotDesignHeight = 720.0f;

struct CobotDisplay {
    float width;
    float height;
};

CobotDisplay CobotDisplaySize() {
    uint32_t width = 0;
    uint32_t height = 0;
    App_GetDisplayModeSize(&width, &height);
    if (width == 0 || height == 0) return {kCobotDesignWidth, kCobotDesignHeight};
    return {static_cast<float>(width), static_cast<float>(height)};
}

KaMatrix Identity() {
    KaMatrix m;
    KaMatrixIdentity(&m);
    return m;
}

KaMatrix Translation(const KaVector& v) {
    KaMatrix m = Identity();
    m.m[12] = v.x;
    m.m[13] = v.y;
    m.m[14] = v.z;
    return m;
}

KaVector TransformPoint(const KaMatrix& m, const KaVector& v) {
    KaVector out;
    const KaVector in{v.x, v.y, v.z, 1.0f};
    KaVecTransformCoord(&out, &m, &in);
    out.w = 1.0f;
    return out;
}

KaVector Normalised(const KaVector& v) {
    const float length = std::sqrt(v.LengthSq());
    if (!(length > 0.0f) || !std::isfinite(length)) return KaVector{0.0f, 0.0f, -1.0f, 1.0f};
    return KaVector{v.x / length, v.y / length, v.z / length, 1.0f};
}

// The 16-bit angles of the rotation that turns (0, 0, 1) onto target - pivot; z always 0.
CobotAngles ComputeAimAngles(const KaVector& pivot, const KaVector& target) {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    MatrixSetRotationFromTo(&m, D3DXVECTOR3(0.0f, 0.0f, 1.0f),
                            D3DXVECTOR3(target.x - pivot.x, target.y - pivot.y, target.z - pivot.z));
    D3DXVECTOR3 euler;
    MatrixGetYawPitchRoll(&euler, &m);
    Angle16 angle{};
    RadiansToAngle16(&angle, euler.x, euler.y, euler.z);
    CobotAngles out;
    out.x = angle.x;
    out.y = angle.y;
    return out;
}

KaMatrix Rotation(const CobotAngles& a) {
    KaMatrix m = Identity();
    KaMatrixRotateZXYAngSelf(&m, a.x, a.y, a.z);
    return m;
}

void DropModel(EntityObj*& model) {
    if (model == nullptr) return;
    model->RemoveFromScene();
    model->Release();
    model = nullptr;
}

}  // namespace

KaVector CobotWeapon_GetPlayerAimPoint(int32_t player) {
    float x = 0.0f;
    float y = 0.0f;
    GunMgr_GetShotPosition(&x, &y, static_cast<uint8_t>(player), 0);
    return KaVector{x, y, 0.0f, 1.0f};
}

KaVector CobotWeapon_GetAimPoint() {
    const KaVector p0 = CobotWeapon_GetPlayerAimPoint(0);
    const KaVector p1 = CobotWeapon_GetPlayerAimPoint(1);
    return KaVector{(p0.x + p1.x) * 0.5f, (p0.y + p1.y) * 0.5f, 0.0f, 1.0f};
}

bool CobotWeapon_IsTriggerHeld() { return GunMgr_IsShotOn(0, 0, 1) != 0 || GunMgr_IsShotOn(1, 0, 1) != 0; }

KaVector CobotWeapon::ScreenToViewDir(int32_t slot, float x, float y) {
    const KaCamera* camera = CameraTable_GetCamera(slot);
    if (camera == nullptr) return KaVector{0.0f, 0.0f, -1.0f, 1.0f};
    float cx = 0.0f;
    float cy = 0.0f;
    float h = 0.0f;
    if (const KaScreen* screen = CameraTable_GetScreen(slot)) {
        screen->GetOffset(&cx, &cy);
        float w = 0.0f;
        screen->GetSize(&w, &h);
        h = std::trunc(h);
    } else {
        uint32_t width = 0;
        uint32_t height = 0;
        App_GetDisplayModeSize(&width, &height);
        cx = static_cast<float>(width / 2);
        cy = static_cast<float>(height / 2);
        h = static_cast<float>(height);
    }
    const float depth = -h / (2.0f * KaMathTanAng(camera->GetFovy() / 2));
    if (!std::isfinite(depth)) return KaVector{0.0f, 0.0f, -1.0f, 1.0f};
    return Normalised(KaVector{std::trunc(x) - cx, cy - std::trunc(y), depth, 1.0f});
}

CobotWeapon::CobotWeapon(const CobotCannonDesc& desc, const float* height)
    : SceneObj(""), m_Desc(desc), m_Kind(desc.kind) {
    SceneNode* cameraNode = SceneMgr_GetUICameraNode();
    for (int32_t s = 0; s < m_Desc.sideCount; ++s) {
        CobotSide& side = m_Sides[s];
        const CobotSideDesc& sd = m_Desc.sides[s];
        side.modelOffset = sd.modelOffset;
        if (height != nullptr) side.modelOffset.y = *height;
        side.muzzleOffset = sd.muzzleOffset;
        side.model = CreateEntityObj(DataMgr_CreateObject3D(m_Desc.bank, sd.model), 1);
        side.model->SetRenderChannel(kCobotLayer);
        if (cameraNode != nullptr) {
            auto* node = new SceneNode(cameraNode, Identity());
            node->Attach(side.model);
            node->Release();
        }
        EntityNodeBinder* binder =
            NewEntityNodeBinderWithOffset(side.model, m_Desc.muzzleBone, side.muzzleOffset, SceneNodeRotation{});
        side.charge = new PlixEffect(0, DataMgr_GetCameraMotion(kCobotEffectBank, m_Desc.chargeEffect));
        side.charge->SetDrawLayer(kCobotLayer);
        side.charge->m_TimeScaler = SpeederNOGS::GetInstance();
        side.charge->m_AutoRemove = 0;
        binder->Attach(side.charge);
        binder->Release();
    }
    m_AimMarker = std::make_unique<CobotAimMarker>();
    m_SEPort = SoundMgr_AllocSEPort();
    SetState(COBOT_HIDDEN);
}

CobotWeapon::~CobotWeapon() {
    m_AimMarker.reset();
    for (int32_t s = 0; s < m_Desc.sideCount; ++s) {
        SceneEffect_Drop(m_Sides[s].charge);
        DropModel(m_Sides[s].model);
    }
    SoundMgr_StopSEPort(m_SEPort);
    SoundMgr_ReleaseSEPort(m_SEPort);
    m_SEPort = -1;
}

void CobotWeapon::SetHeightOfSides(float height) {
    for (CobotSide& side : m_Sides) side.modelOffset.y = height;
}

bool CobotWeapon::IsUsable() const {
    if (PlayerMgr_IsHoldMode() != 0 || PlayerMgr_IsQTEMode() != 0) return false;
    if (PlayerMgr_IsPlaying(2, 0) == 0) return false;
    const KaVector gap = CobotWeapon_GetPlayerAimPoint(0).Sub(CobotWeapon_GetPlayerAimPoint(1));
    return std::sqrt(gap.x * gap.x + gap.y * gap.y) < kCobotAimLimit;
}

void CobotWeapon::Finish() {
    if (m_State == COBOT_HIDDEN) {
        RemoveFromScene();
    } else {
        SetState(COBOT_PUT_AWAY);
    }
}

void CobotWeapon::PlayOnPort(uint32_t id) {
    SoundMgr_StopSEPort(m_SEPort);
    SoundMgr_PlaySEOnPort(m_SEPort, static_cast<int32_t>(id), 1.0f);
}

void CobotWeapon::PlaySideMotion(int32_t s, int32_t motion, float frame, float speedDivisor, bool minimumOne) {
    EntityObj* model = m_Sides[s].model;
    if (model == nullptr) return;
    model->PlayMotion(DataMgr_GetNodeMotion(m_Desc.bank, motion));
    model->SetMotionSpeeder(SpeederNOGS::GetInstance());
    const float last = model->GetMotionLastFrame();
    model->SetMotionFrame(last * frame);
    const float speed = last / speedDivisor;
    model->SetMotionSpeed(minimumOne ? std::max(1.0f, speed) : speed);
}

void CobotWeapon::StartCharge() {
    for (int32_t s = 0; s < m_Desc.sideCount; ++s) {
        if (m_Sides[s].charge != nullptr) m_Sides[s].charge->Start();
    }
}

void CobotWeapon::StopCharge() {
    for (int32_t s = 0; s < m_Desc.sideCount; ++s) {
        if (m_Sides[s].charge != nullptr) m_Sides[s].charge->Stop();
    }
}

bool CobotWeapon::MotionsFinished() const {
    for (int32_t s = 0; s < m_Desc.sideCount; ++s) {
        const EntityObj* model = m_Sides[s].model;
        // A motion missing from the bank counts as finished, so the cycle cannot stall on it.
        if (model != nullptr && model->GetMotion() != nullptr && !model->IsMotionFinished()) return false;
    }
    return true;
}

// The first (left) model's frame over its last frame.
float CobotWeapon::SideMotionProgress() const {
    const EntityObj* model = m_Sides[0].model;
    if (model == nullptr || model->GetMotion() == nullptr) return 1.0f;
    const float last = model->GetMotionLastFrame();
    return last > 0.0f ? model->GetMotionFrame() / last : 1.0f;
}

void CobotWeapon::SetState(int32_t state) {
    if (state == m_State) return;
    m_Timer = 0.0f;
    const int32_t sides = m_Desc.sideCount;
    switch (state) {
    case COBOT_HIDDEN:
        for (int32_t s = 0; s < sides; ++s) m_Sides[s].model->SetVisible(0);
        StopCharge();
        m_Progress = 0.0f;
        break;
    case COBOT_DEPLOY:
        for (int32_t s = 0; s < sides; ++s) {
            PlaySideMotion(s, m_Desc.sides[s].deployMotion, 0.0f, m_DeployTime, true);
            m_Sides[s].model->SetVisible(1);
        }
        m_Progress = 0.0f;
        break;
    case COBOT_READY: m_Progress = 1.0f; break;
    case COBOT_LOST: StopCharge(); break;
    case COBOT_RETRACT:
    case COBOT_PUT_AWAY:
        for (int32_t s = 0; s < sides; ++s) {
            PlaySideMotion(s, m_Desc.sides[s].retractMotion, 1.0f - m_Progress,
                           state == COBOT_RETRACT ? m_RetractTime : 30.0f, false);
            m_Sides[s].model->SetVisible(1);
        }
        StopCharge();
        PlayOnPort(kCobotRetractSE);
        break;
    case COBOT_RELOAD: StartCharge(); break;
    case COBOT_RECOIL: {
        const int32_t s = m_FireSide == 1 && sides == 2 ? 1 : 0;
        PlaySideMotion(s, m_Desc.sides[s].recoilMotion, 0.0f, m_RecoilMotionTime, false);
        if (m_Sides[s].charge != nullptr) m_Sides[s].charge->Stop();
        break;
    }
    default: break;
    }
    m_State = state;
}

void CobotWeapon::Main() {
    if (!g_CPauseMgr.IsRunning(3)) return;
    m_ControlPlayer = PlayerMgr_GetAllyCannonPlayer();
    if (PlayerMgr_IsPlaying(m_ControlPlayer, 0) == 0 && m_State != COBOT_HIDDEN && m_State != COBOT_DEPLOY) {
        if (m_Desc.stopChargeWhenUnplayed) StopCharge();
        SetState(COBOT_RETRACT);
    }
    m_DeployTime = 40.0f;
    m_RecoilMotionTime = 30.0f;
    m_ReloadTime = 30.0f;
    m_RecoilTime = 10.0f;
    m_LostTime = 0.0f;
    m_RetractTime = 10.0f;
    ComputeAim();
    UpdateAim();
    UpdateState();
    PlaceModels();
    m_AimMarker->Update();
}

void CobotWeapon::ComputeAim() {
    m_AimPoint = CobotWeapon_GetAimPoint();
    const CobotDisplay display = CobotDisplaySize();
    const float x = std::clamp(m_AimPoint.x + KaMathRandFloat(50.0f) - 25.0f, 0.0f, display.width);
    const float y = std::clamp(m_AimPoint.y + KaMathRandFloat(50.0f) - 25.0f, 0.0f, display.height);
    m_ShotAimPoint = KaVector{x, y, 0.0f, 1.0f};
}

KaVector CobotTurretScreenPoint(CobotTurretRule rule, float modelHeight, const KaVector& aim, float displayWidth,
                                float displayHeight) {
    const float x = aim.x;
    const float y = aim.y;
    // The rules' offsets in display pixels (640 and 360 on the 1280 x 720 display, and so on).
    const float sx = displayWidth / kCobotDesignWidth;
    const float sy = displayHeight / kCobotDesignHeight;
    switch (rule) {
    case CobotTurretRule::ByHeight:
        if (modelHeight <= 0.4f) return KaVector{x / 2.0f + 640.0f * sx, y, 0.0f, 1.0f};
        if (modelHeight >= 1.5f) return KaVector{x / 2.0f + 640.0f * sx, y / 2.0f + 360.0f * sy, 0.0f, 1.0f};
        return aim;
    case CobotTurretRule::HalfCentre: return KaVector{x / 2.0f + 320.0f * sx, y / 2.0f + 320.0f * sy, 0.0f, 1.0f};
    case CobotTurretRule::LeftHalf: return KaVector{x / 2.0f, 2.0f * y / 3.0f + 240.0f * sy, 0.0f, 1.0f};
    case CobotTurretRule::RightHalf:
        return KaVector{x / 2.0f + 640.0f * sx, 2.0f * y / 3.0f + 240.0f * sy, 0.0f, 1.0f};
    default: return aim;
    }
}

KaVector CobotWeapon::GetTurretScreenPoint(int32_t side, const KaVector& aim) const {
    const CobotDisplay display = CobotDisplaySize();
    return CobotTurretScreenPoint(m_Desc.sides[side == 1 ? 1 : 0].turretRule, m_Sides[0].modelOffset.y, aim,
                                  display.width, display.height);
}

// The bone's point (from the current pose), offset on the bone, in the UI camera's space.
KaVector CobotWeapon::BonePoint(int32_t s, int32_t bone, const KaVector& offset) const {
    const EntityObj* model = m_Sides[s].model;
    KaMatrix boneMatrix = Identity();
    if (model != nullptr) model->GetNodeMatrix(&boneMatrix, bone, 1);
    KaMatrix local = Identity();
    if (model != nullptr && model->GetNode() != nullptr) local = model->GetNode()->GetLocalMatrix();
    KaMatrix placed;
    KaMatrixMultiplyAffine(&placed, &boneMatrix, &local);
    return TransformPoint(placed, offset);
}

void CobotWeapon::UpdateAim() {
    if (m_State != COBOT_RETRACT) m_AimMarker->SetPoint(m_AimPoint.x, m_AimPoint.y);
    const KaVector ds = ScreenToViewDir(kCobotUICameraSlot, m_ShotAimPoint.x, m_ShotAimPoint.y);
    m_ShotTarget = ds.MulScalar(m_ShotDistance);
    m_ShotTarget.w = 1.0f;
    for (int32_t s = 0; s < m_Desc.sideCount; ++s) {
        const KaVector pivot = BonePoint(s, m_Desc.pivotBone, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
        const KaVector turret = GetTurretScreenPoint(s, m_AimPoint);
        const KaVector dt = ScreenToViewDir(kCobotUICameraSlot, turret.x, turret.y);
        m_Sides[s].shotAngles = ComputeAimAngles(pivot, m_ShotTarget);
        m_Sides[s].turretAngles = ComputeAimAngles(pivot, dt.MulScalar(m_TurretAimDistance));
    }
}

void CobotWeapon::PlaceModels() {
    for (int32_t s = 0; s < m_Desc.sideCount; ++s) {
        CobotSide& side = m_Sides[s];
        SceneNode* node = side.model != nullptr ? side.model->GetNode() : nullptr;
        if (node == nullptr) continue;
        const KaMatrix translation = Translation(side.modelOffset);
        if (m_Desc.turnWholeModel) {
            KaMatrix turned;
            KaMatrixRotateZXYAng(&turned, &translation, side.turretAngles.x, side.turretAngles.y,
                                 side.turretAngles.z);
            node->SetLocalMatrix(turned);
            const KaMatrix identity = Identity();
            side.model->SetNodeMatrix(m_Desc.pivotBone, &identity, 0);
        } else {
            node->SetLocalMatrix(translation);
            const KaMatrix rotation = Rotation(side.turretAngles);
            side.model->SetNodeMatrix(m_Desc.pivotBone, &rotation, 0);
        }
    }
}

void CobotWeapon::UpdateState() {
    const bool usable = IsUsable();
    const float delta = FrameTimer_GetDeltaNOGS();
    switch (m_State) {
    case COBOT_HIDDEN:
        if (usable) {
            SetState(COBOT_DEPLOY);
            PlayOnPort(kCobotDeploySE);
        }
        break;
    case COBOT_DEPLOY:
        if (m_Timer < m_DeployTime) {
            if (usable) {
                m_Timer += delta;
                m_Progress = SideMotionProgress();
            } else {
                SetState(COBOT_RETRACT);
            }
        } else {
            SetState(COBOT_READY);
            StartCharge();
            PlayOnPort(kCobotReadySE);
        }
        break;
    case COBOT_READY:
        if (usable) {
            TryFire();
        } else {
            SetState(COBOT_LOST);
        }
        break;
    case COBOT_LOST:
        if (m_Timer >= m_LostTime) {
            SetState(COBOT_RETRACT);
        } else if (usable) {
            SetState(COBOT_RELOAD);
        } else {
            m_Timer += delta;
        }
        break;
    case COBOT_RETRACT:
    case COBOT_PUT_AWAY:
        if (MotionsFinished()) {
            if (m_State == COBOT_RETRACT) {
                SetState(COBOT_HIDDEN);
            } else {
                RemoveFromScene();
                PlayerMgr_SetAllyCannonPlayer(2);
            }
        } else {
            m_Timer += delta;
            m_Progress = 1.0f - SideMotionProgress();
        }
        break;
    case COBOT_RELOAD:
        if (!usable) {
            SetState(COBOT_LOST);
        } else if (m_Timer >= m_ReloadTime) {
            SetState(COBOT_READY);
        } else {
            m_Timer += delta;
        }
        break;
    case COBOT_RECOIL:
        if (m_Timer < m_RecoilTime) {
            m_Timer += delta;
        } else {
            SetState(COBOT_RELOAD);
            PlayOnPort(kCobotReadySE);
        }
        break;
    default: break;
    }
}

void CobotWeapon::TryFire() {
    if (!CobotWeapon_IsTriggerHeld()) return;
    const int32_t side = m_Desc.sideCount == 2 ? ChooseFireSide() : 0;
    m_FireSide = side;
    Fire(side);
    SetState(COBOT_RECOIL);
    if (m_Desc.sideCount == 1) StopCharge();
}

float CobotWeapon::ShotDamage() const {
    const float damage = GetTuningNumber("CO_ATTACK_NPC_BULLET_DAMAGE");
    return m_Desc.sideShots ? std::trunc(damage) : damage;
}

void CobotWeapon::Fire(int32_t s) {
    if (m_Desc.sideShots) SoundMgr_PlaySE(static_cast<int32_t>(kCobotShotSE), 1.0f);
    const CobotSide& side = m_Sides[s];
    KaVector muzzle =
        BonePoint(s, m_Desc.muzzleBone, m_Desc.sideShots ? KaVector{0.0f, 0.0f, 0.0f, 1.0f} : side.muzzleOffset);
    const KaVector aim = ScreenToViewDir(kCobotUICameraSlot, m_ShotAimPoint.x, m_ShotAimPoint.y);
    const KaVector d = Normalised(aim.MulScalar(m_ShotDistance).Sub(muzzle));
    muzzle = muzzle.Add(d.MulScalar(m_Desc.muzzleAdvance));

    const float damage = ShotDamage();
    SceneNode* cameraNode = SceneMgr_GetUICameraNode();
    if (cameraNode != nullptr) {
        KaMatrix placed = Rotation(side.shotAngles);
        placed.m[12] = muzzle.x;
        placed.m[13] = muzzle.y;
        placed.m[14] = muzzle.z;
        auto* node = new SceneNode(cameraNode, placed);
        auto* shell = new ZKNCannonBullet(DataMgr_GetCameraMotion(kCobotEffectBank, m_Desc.shellEffect), muzzle,
                                          m_ShotTarget, m_ShotAimPoint, m_ShotDistance, damage, m_Desc.flightTime);
        const float scale = m_Desc.shellScale;
        shell->SetScale(KaVector{scale, scale, scale, 1.0f});
        shell->m_TimeScaler = SpeederNOGS::GetInstance();
        shell->Start();
        shell->m_AutoRemove = 1;
        node->Attach(shell);
        shell->Release();

        auto* flashNode = new SceneNode(node, Translation(KaVector{0.0f, 0.0f, m_Desc.flashNodeZ, 1.0f}));
        auto* flash = new PlixEmitter(0, DataMgr_GetCameraMotion(kCobotEffectBank, m_Desc.flashEffect),
                                      m_Desc.flashTime);
        flash->SetDrawLayer(kCobotLayer);
        flash->m_TimeScaler = SpeederNOGS::GetInstance();
        flash->Start();
        flash->m_AutoRemove = 1;
        flashNode->Attach(flash);
        flash->Release();
        flashNode->Release();
        node->Release();
    }
    if (!m_Desc.sideShots) SoundMgr_PlaySE(static_cast<int32_t>(kCobotShotSE), 1.0f);
}
