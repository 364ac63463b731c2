/*
 * Moves two kinds of effect towards the player in camera space. SpecialItemToPlayer flies a copy
 * of a collected item, with a trail, along a chosen path under the UI camera node, then starts an
 * arrival effect and holds it. TowerThunderToPlayer is itself an effect that flies from a world
 * point to a spot before the scene camera, turning towards its target. Both move through a state
 * of 0 while flying and 1 afterwards, driven by a remaining time that Main counts down with the
 * NOGS delta, and both end when it runs out. The spawn functions place them in the scene and drop
 * their own references.
 */
#include "vfx/objects/special_item_to_player.h"

#include <algorithm>
#include <cmath>

#include "app/frame_timer.h"
#include "enemy/enemy_alloc.h"
#include "enemy/troop/geometry_helpers.h"
#include "game/data_mgr.h"
#include "game/game_math.h"
#include "game/script_globals.h"
#include "objects/common/object_math.h"
#include "platform/d3d9/d3dx_math.h"
#include "player/player_mgr_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/entity/entity_obj.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_matrix.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/objects/scene_effect_helpers.h"

namespace {

// So small that only a position practically on the target counts as arrived.
constexpr float kArrivalDistance = 1.1920929e-7f;
constexpr float kDegreesToRadians = 0.017453292f;
// Half a turn is 32768 units, so an angle of 1.5707963 radians becomes about 16384.
constexpr float kRadiansToAngleUnits = 32768.0f / 3.14159265f;
constexpr float kTowerAimMinDistance = 2.0f;

// Not clamped: a t outside 0 to 1 runs past the end points. At 0 and 1 the weights give exactly a
// and b.
KaVector Lerp(const KaVector& a, const KaVector& b, float t) {
    return KaVector{a.x * (1.0f - t) + b.x * t, a.y * (1.0f - t) + b.y * t, a.z * (1.0f - t) + b.z * t,
                    a.w * (1.0f - t) + b.w * t};
}

float Distance(const KaVector& a, const KaVector& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

KaMatrix TranslationOf(const KaVector& at) {
    KaMatrix m;
    KaMatrixIdentity(&m);
    m.m[12] = at.x, m.m[13] = at.y, m.m[14] = at.z;
    return m;
}

SceneNode* NewIdentityChild(SceneNode* parent) {
    // Passing null through lets callers hand over a scene node lookup without testing it first.
    if (parent == nullptr) return nullptr;
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    return new SceneNode(parent, identity);
}

// A real-time effect of common effect `entry` on its own node under the UI camera, drawn with the
// flight's layer; the object holds the construction reference.
PlixEffect* NewFlightEffect(int32_t entry) {
    SceneNode* node = NewIdentityChild(SceneMgr_GetUICameraNode());
    if (node == nullptr) return nullptr;
    // The effect is returned unstarted, because the trail starts at once but the arrival effect
    // has to wait for Arrive.
    auto* effect = new PlixEffect(0, DataMgr_GetCameraMotion(kCommonEffectBank, entry));
    effect->SetDrawLayer(kSpecialItemFlightLayer);
    effect->m_TimeScaler = SpeederNOGS::GetInstance();
    effect->m_AutoRemove = 0;
    node->Attach(effect);
    node->Release();
    return effect;
}

void DropEffect(PlixEffect*& effect) {
    // Either effect may be null, since none is made without a UI camera node.
    if (effect == nullptr) return;
    effect->Stop();
    SceneEffect_Drop(effect);
}

void PlaceNode(SceneObj* object, const KaMatrix& local) {
    if (object != nullptr && object->GetNode() != nullptr) object->GetNode()->SetLocalMatrix(local);
}

}  // namespace

// The floating item and its flying copy both pick their model here, so they look the same. Kinds
// outside 2 to 5 share model 4.
int32_t SpecialItem_ModelForType(int32_t itemType) {
    switch (itemType) {
    case 2: return 1;
    case 3: return 7;
    case 4: return 10;
    case 5: return 11;
    default: return 4;
    }
}

KaVector SpecialItemToPlayer_PathPoint(int32_t mode, const KaVector& start, const KaVector& target, float t) {
    switch (mode) {
    case kSpecialItemPathStraight: return Lerp(start, target, t);
    case kSpecialItemPathHop: {
        KaVector p = Lerp(start, target, t);
        // The hop rises evenly to 5 at t = 0.75 and falls back to 0 at t = 1, both halves meeting
        // at 5. At t = 0.375 the lift is 2.5, and at t = 0.9 it is 2.
        p.y += t < 0.75f ? 5.0f * t / 0.75f : 20.0f - 20.0f * t;
        return p;
    }
    case kSpecialItemPathArc: {
        const float u = std::clamp(t, 0.0f, 1.0f);
        KaVector p = Lerp(start, target, u);
        // The lift follows a half circle over the whole distance, flattened to a quarter. For a
        // length of 8 the radius is 4: midway x is 0 and the lift 1, and at u = 0.25 x is 2 and
        // the lift about 0.87.
        const float length = Distance(target, start);
        const float r = length * 0.5f;
        const float x = std::fabs(u - 0.5f) * length;
        // Rounding can put x a hair past r at the ends.
        p.y += std::sqrt(std::max(0.0f, r * r - x * x)) * 0.25f;
        return p;
    }
    // An unknown mode leaves the copy at its start.
    default: return start;
    }
}

KaVector SpecialItemToPlayer_TargetFor(int32_t player) {
    // Player 0 goes to negative x and any other value to positive x, in UI-camera space, where
    // negative z lies ahead.
    return KaVector{player == 0 ? -3.2f : 3.2f, -2.6f, -7.0f, 1.0f};
}

KaVector SpecialItemToPlayer_HoldFor(int32_t player) {
    return KaVector{player == 0 ? -1.5f : 1.5f, -1.1f, -4.0f, 1.0f};
}

// The flight object sits on a node of its own, while the trail, the arrival effect and the item
// each get a separate node under the UI camera node. Removing the flight therefore does not take
// them along, and it must hold references to drop them itself.
SpecialItemToPlayer::SpecialItemToPlayer(int32_t player, const KaVector& start, const KaVector& target,
                                         const KaVector& hold, int32_t mode, int32_t itemType)
    : SceneObj(""),
      m_Mode(mode),
      m_Position(start),
      m_Start(start),
      m_Target(target),
      m_Hold(hold),
      m_Scale(GetTuningNumber("SPECIAL_ITEM_TO_PLAYER_SCALE")),
      m_SpinSpeed(GetTuningNumber("SPECIAL_ITEM_TO_PLAYER_START_ROTATE_SPEED")),
      m_SpinAccel(GetTuningNumber("SPECIAL_ITEM_TO_PLAYER_ROTATE_ACCEL")),
      m_Player(player) {
    m_Trail = NewFlightEffect(kSpecialItemTrailEffect);
    if (m_Trail != nullptr) m_Trail->Start();
    m_Arrival = NewFlightEffect(kSpecialItemArrivalEffect);
    if (m_Arrival != nullptr) m_Arrival->SetScale(KaVector{1.0f, 1.0f, 1.0f, 1.0f});
    if (SceneNode* node = NewIdentityChild(SceneMgr_GetUICameraNode())) {
        m_Item = CreateEntityObj(DataMgr_CreateObject3D(kSpecialItemModelBank, SpecialItem_ModelForType(itemType)), 1);
        m_Item->SetRenderChannel(kSpecialItemFlightLayer);
        node->Attach(m_Item);
        node->Release();
    }
}

// Covers whatever is left when the flight ends early, such as the trail and item of a copy that
// was still flying.
SpecialItemToPlayer::~SpecialItemToPlayer() {
    SceneEffect_Drop(m_Trail);
    SceneEffect_Drop(m_Arrival);
    if (m_Item != nullptr) {
        m_Item->RemoveFromScene();
        m_Item->Release();
        m_Item = nullptr;
    }
}

void SpecialItemToPlayer::Main() {
    // The state step runs before the countdown, so Fly and Hold see the time left from the
    // previous call.
    const float dt = FrameTimer_GetDeltaNOGS();
    if (m_State == 0) {
        Fly(dt);
    } else {
        Hold();
    }
    m_Remaining -= dt;
    // Ends even when the arrival effect could not be made, so a flight never outlives its life.
    if (m_Remaining <= 0.0f) {
        DropArrival();
        RemoveFromScene();
    }
    // A player who is no longer playing ends the flight at once, in either state.
    if (PlayerMgr_IsPlaying(m_Player, 0) == 0) {
        DropArrival();
        RemoveFromScene();
    }
}

void SpecialItemToPlayer::Fly(float dt) {
    // Arrival also comes by time, so a path that never quite meets the target still reaches the
    // hold phase.
    if (Distance(m_Position, m_Target) < kArrivalDistance || m_Remaining < m_HoldTime) {
        Arrive();
        return;
    }
    m_Position = SpecialItemToPlayer_PathPoint(m_Mode, m_Start, m_Target, FlightParameter());
    PlaceNode(m_Trail, TranslationOf(m_Position));
    // The trail has been placed by now, so the flight goes on without a model.
    if (m_Item == nullptr) return;
    D3DXMATRIX rotation, scaling, placed;
    D3DXMatrixRotationY(&rotation, -m_SpinAngle * kDegreesToRadians);
    D3DXMatrixScaling(&scaling, m_Scale, m_Scale, m_Scale);
    D3DXMatrixMultiply(&placed, &rotation, &scaling);
    // The product of rotation and scaling has no translation, so writing it last moves the item
    // without scaling the position.
    placed._41 = m_Position.x, placed._42 = m_Position.y, placed._43 = m_Position.z;
    PlaceNode(m_Item, KaMatrixOf(placed));
    // The angle advances with the old speed before the speed grows: with dt 1, speed 10 and
    // acceleration 2, the angle goes to 10 and then to 22.
    m_SpinAngle += dt * m_SpinSpeed;
    m_SpinSpeed += dt * m_SpinAccel;
}

// Snaps everything to the exact target, since the last path point may fall short. Leaving state 0
// ensures that Fly cannot call this again and restart the arrival effect.
void SpecialItemToPlayer::Arrive() {
    m_State = 1;
    m_Position = m_Target;
    if (m_Trail != nullptr && m_Trail->GetNode() != nullptr) m_Trail->GetNode()->SetPosition(m_Target);
    if (m_Item != nullptr && m_Item->GetNode() != nullptr) m_Item->GetNode()->SetPosition(m_Target);
    if (m_Arrival != nullptr) m_Arrival->Start();
}

void SpecialItemToPlayer::Hold() {
    SetHoldPosition();
    // The trail and item stay for the first 3 units of the hold: with a hold time of 30 they go
    // once 27 or less remains. The test stays true on later calls, so dropping must bear
    // repetition.
    if (m_Remaining <= m_HoldTime - 3.0f) DropTrailAndItem();
    PlaceNode(m_Arrival, TranslationOf(m_Position));
}

void SpecialItemToPlayer::DropTrailAndItem() {
    DropEffect(m_Trail);
    if (m_Item != nullptr) {
        m_Item->RemoveFromScene();
        m_Item->Release();
        // Cleared so that later calls and the destructor do not release the item a second time.
        m_Item = nullptr;
    }
}

void SpecialItemToPlayer::DropArrival() {
    DropEffect(m_Arrival);
}

// The start must already be in UI-camera space, as the path is laid there. Without a root node
// neither the flight nor its sound happens.
void SpecialItemToPlayer_Spawn(const KaVector& start, int32_t player, int32_t itemType, int32_t mode) {
    SceneNode* node = NewIdentityChild(SceneMgr_GetRootNode());
    if (node == nullptr) return;
    auto* flight = new SpecialItemToPlayer(player, start, SpecialItemToPlayer_TargetFor(player),
                                           SpecialItemToPlayer_HoldFor(player), mode, itemType);
    node->Attach(flight);
    flight->Release();
    node->Release();
    SoundMgr_PlaySE(kSpecialItemSpawnSound, 1.0f);
}

// The life is the flight time plus 30, which leaves time at the target after the flight.
TowerThunderToPlayer::TowerThunderToPlayer(const PlixEffectData* data, const KaVector& start, const KaVector& target,
                                           float flightTime)
    : PlixEffect(0, data),
      m_Position(start),
      m_Remaining(flightTime + 30.0f),
      m_FlightTime(flightTime),
      m_Start(start),
      m_Target(target) {}

void TowerThunderToPlayer::AimAtTarget() {
    const D3DXVECTOR3 d(m_Target.x - m_Position.x, m_Target.y - m_Position.y, m_Target.z - m_Position.z);
    // Close to the target the direction becomes unsteady and finally has no length, so the last
    // rotation is kept.
    if (D3DXVec3Length(&d) < kTowerAimMinDistance) return;
    D3DXMATRIX turn;
    D3DXMatrixIdentity(&turn);
    // The turn takes the effect's -Y axis onto the direction to the target.
    MatrixSetRotationFromTo(&turn, D3DXVECTOR3(0.0f, -1.0f, 0.0f), d);
    D3DXVECTOR3 angles;
    MatrixGetYawPitchRoll(&angles, &turn);
    m_Rotation[0] = static_cast<int32_t>(angles.x * kRadiansToAngleUnits);
    m_Rotation[1] = static_cast<int32_t>(angles.y * kRadiansToAngleUnits);
    m_Rotation[2] = static_cast<int32_t>(angles.z * kRadiansToAngleUnits);
}

void TowerThunderToPlayer::Main() {
    // Without a forester nothing runs at all, including the countdown.
    if (GetForester() == nullptr) return;
    // Aims from the position of the previous call, before this one moves the effect.
    AimAtTarget();
    if (m_State == 0) {
        if (m_HoldTime >= m_Remaining) {
            m_State = 1;
        } else {
            // A zero flight time puts the effect at the target at once.
            const float t = m_FlightTime > 0.0f ? (m_HoldTime + m_FlightTime - m_Remaining) / m_FlightTime : 1.0f;
            m_Position = Lerp(m_Start, m_Target, t);
        }
    } else {
        m_Position = m_Target;
    }
    if (SceneNode* node = GetNode()) {
        KaMatrix identity, placed;
        // The matrix is rebuilt from identity on each call, so rotations do not add up from frame
        // to frame.
        KaMatrixIdentity(&identity);
        KaMatrixTranslate(&placed, &identity, &m_Position);
        KaMatrixRotateZXYAng(&placed, &placed, m_Rotation[0], m_Rotation[1], m_Rotation[2]);
        node->SetLocalMatrix(placed);
    }
    m_Remaining -= FrameTimer_GetDeltaNOGS();
    if (m_Remaining <= 0.0f) Stop();
    PlixEffect::Main();
}

void TowerThunderToPlayer_Spawn(const KaVector& worldPoint, int32_t side, float flightTime) {
    SceneNode* cameraNode = SceneMgr_GetCameraNode();
    KaCamera* camera = CameraTable_GetCamera(kSceneEffectCameraSlot);
    if (cameraNode == nullptr || camera == nullptr) return;
    KaMatrix view;
    camera->GetViewMatrix(&view);
    const D3DXMATRIX viewD3D = D3DXMatrixOf(view);
    D3DXVECTOR3 start3;
    const D3DXVECTOR3 point(worldPoint.x, worldPoint.y, worldPoint.z);
    // The node hangs under the camera node, so the world point must be brought into view space.
    // The flight then keeps to the camera even if the camera moves.
    D3DXVec3TransformCoord(&start3, &point, &viewD3D);
    const KaVector start{start3.x, start3.y, start3.z, 1.0f};
    // Side 0 ends left of the centre and any other side right of it, 2 units in front of the
    // camera.
    const KaVector target{side == 0 ? -0.5f : 0.5f, 0.0f, -2.0f, 1.0f};
    auto* node = new SceneNode(cameraNode, TranslationOf(start));
    auto* effect = new TowerThunderToPlayer(DataMgr_GetCameraMotion(kCommonEffectBank, kTowerThunderEffect), start,
                                            target, flightTime);
    effect->SetDrawLayer(kPlixDefaultLayer);
    effect->m_TimeScaler = SpeederNOGS::GetInstance();
    effect->Start();
    effect->m_AutoRemove = 1;
    node->Attach(effect);
    effect->Release();
    node->Release();
}
