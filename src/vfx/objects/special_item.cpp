/*
 * Runs a shootable pickup from its creation to its reward. A created item floats, with Main
 * updating its scale, spin, light, blinking and life, until OnHit accepts a player's shot and
 * calls Collect. Collect launches the flying copy and sets m_Collected, which switches Main from
 * the floating update to the collected one; that one waits, gives the reward once and removes the
 * item. A gift item skips the floating part by being collected before its first Main. A count of
 * live items spares the position query a pointless tree search.
 */
#include "vfx/objects/special_item.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "app/frame_timer.h"
#include "app/hit_signal.h"
#include "enemy/screen_point_ray.h"
#include "game/achievement/achievement_system.h"
#include "game/data_mgr.h"
#include "game/game_math.h"
#include "game/game_mgr_services.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "physics/collision_shape.h"
#include "physics/rigid_body.h"
#include "player/shot_hit_info.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scene/obstacle_collision.h"
#include "scenegfx/camera/ka_camera.h"
#include "script/api/checked_number.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plixomen_forester.h"
#include "vfx/objects/scene_effect_helpers.h"
#include "vfx/objects/special_item_to_player.h"

namespace {

// The items alive. Only an item bears its name (the other objects' names are fixed or carry an id
// after an underscore), so with none alive the name search of the whole tree is known to fail.
int32_t g_LiveSpecialItems = 0;

constexpr float kDegreesToRadians = 0.017453292f;
constexpr int32_t kGiftKind = 1;
constexpr float kGiftLife = 5.0f;

// Connecting and erasing both build their listener here, so the one erased in the destructor
// matches the one that AttachCollision connected.
HitListener OnHitListener(SpecialItem* item) {
    return HitListener(item, &SpecialItem::OnHit);
}

float ScaleCell(int32_t row, int32_t column) {
    // Only the two indices enter the statement.
    char statement[64];
    // The buffer holds the longest possible text: 41 fixed characters, two 11-character integers
    // and the terminator make exactly 64.
    std::snprintf(statement, sizeof(statement), "RETURN_VALUE = SPECIAL_ITEM_SCALE_TBL[%d][%d]", row, column);
    // Cleared first so that a statement that fails cannot pass off the previously read cell as its
    // own result.
    SetScriptGlobalNil("RETURN_VALUE");
    RunScriptString(statement);
    return GetScriptGlobalNumber("RETURN_VALUE");
}

// Without a camera or node the distance is 0, which makes the growth 0 and leaves the base scale,
// still capped by the maximum.
float CameraDistance(SceneNode* node) {
    KaCamera* camera = CameraTable_GetCamera(kSceneEffectCameraSlot);
    if (camera == nullptr || node == nullptr) return 0.0f;
    KaVector eye;
    camera->GetPosition(&eye);
    const KaVector& at = node->GetPosition();
    const float dx = eye.x - at.x, dy = eye.y - at.y, dz = eye.z - at.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

SceneNode* NewRootNodeAt(const KaVector& position) {
    SceneNode* root = SceneMgr_GetRootNode();
    return root != nullptr ? new SceneNode(root, position, SceneNodeRotation{}) : nullptr;
}

KaVector Raised(const KaVector& position) {
    return KaVector{position.x, position.y + GetTuningNumber("SPECIAL_ITEM_Y_OFFSET"), position.z, 1.0f};
}

}  // namespace

SpecialItemScaleRow SpecialItem_ReadScaleRow(int32_t stage) {
    SpecialItemScaleRow row;
    // The all-zero row returned here makes the computed scale 0 at whatever distance.
    if (stage < 0 || stage > 3) return row;
    row.base = ScaleCell(stage + 1, 1);
    row.unit = ScaleCell(stage + 1, 2);
    row.factor = ScaleCell(stage + 1, 3);
    row.maximum = ScaleCell(stage + 1, 4);
    return row;
}

// Growth is linear in distance until the cap. With base 1, unit 10, factor 0.5 and maximum 2,
// distance 10 gives 1.5, distance 20 gives 2, and distance 30 would give 2.5 but is held at 2.
float SpecialItem_ScaleAtDistance(const SpecialItemScaleRow& row, float distance) {
    // A zero distance unit (a missing row) keeps the base scale rather than dividing by zero.
    const float growth = row.unit != 0.0f ? distance / row.unit * row.factor : 0.0f;
    return std::min((growth + 1.0f) * row.base, row.maximum);
}

// The stage's scale row and the tuning values are read once here, so a later change of either does
// not reach an item that already exists, apart from the values that the update methods read again.
SpecialItem::SpecialItem(int32_t kind, float life, float value, KaObject3D* model)
    : EntityObj(model, 1, kSpecialItemName),
      m_Kind(kind),
      m_Value(value),
      m_ScaleRow(SpecialItem_ReadScaleRow(GmMgr_GetStageNo())),
      m_Size(GetTuningNumber("SPECIAL_ITEM_SIZE_X"), GetTuningNumber("SPECIAL_ITEM_SIZE_Y"),
             GetTuningNumber("SPECIAL_ITEM_SIZE_Z")),
      m_RotateSpeed(GetTuningNumber("SPECIAL_ITEM_ROTATE_SPEED")),
      m_InvincibleTime(GetTuningNumber("SPECIAL_ITEM_INVICIBLE_TIME")),
      m_Life(life),
      m_WaitTime(GetTuningNumber("SPECIAL_ITEM_WAIT_LIFE_TIME")) {
    ++g_LiveSpecialItems;
    SetScale(m_ScaleRow.base, m_ScaleRow.base, m_ScaleRow.base);
    m_CurrentScale = m_ScaleRow.base;
    // The light sits on a node of its own, so the item's spin and scale do not touch it;
    // UpdateFloating has to move it along. The item keeps the construction reference until its
    // destructor.
    if (SceneNode* node = SceneEffect_NewRootNode()) {
        m_LightEffect = new PlixEffect(0, DataMgr_GetCameraMotion(kCommonEffectBank, kSpecialItemLightEffect));
        m_LightEffect->SetScale(KaVector{kSpecialItemLightScale, kSpecialItemLightScale, kSpecialItemLightScale, 1.0f});
        if (m_LightEffect->GetForester() != nullptr) m_LightEffect->GetForester()->SetLoopMode(1);
        m_LightEffect->Start();
        node->Attach(m_LightEffect);
        node->Release();
    }
}

SpecialItem::~SpecialItem() {
    --g_LiveSpecialItems;
    if (m_Collision != nullptr) {
        // The collision object may outlive the item for a frame; it must not call back into it.
        m_Collision->GetHitListeners().erase(OnHitListener(this));
        m_Collision->Release();
    }
    // The body and the collision object exist only after AttachCollision, so a gift item has
    // neither.
    if (m_Body != nullptr) m_Body->Release();
    SceneEffect_Drop(m_LightEffect);
}

void SpecialItem::AttachCollision(const KaVector& position) {
    // A second call does nothing, which keeps the body, the collision object and the listener from
    // being made twice.
    if (m_Body != nullptr) return;
    auto* shape = new BoxShape(m_Size.x, m_Size.y, m_Size.z);
    // The box is centred half its height above the position, so its bottom rests there: at y 10
    // with a height of 2 the centre is at 11.
    m_Body = new RigidBody(0.0f, shape, D3DXVECTOR3(position.x, position.y + 0.5f * m_Size.y, position.z),
                           D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    shape->Release();
    m_Body->SetCollisionCategories(kSpecialItemBodyGroup, 0);
    m_Collision = new ObstacleCollision(m_Body, 0);
    HitSignal::Connect(m_Collision->GetHitListeners(), OnHitListener(this));
    auto* binder = new EntityNodeBinder(this, 0, position, SceneNodeRotation{});
    binder->Attach(m_Collision);
    binder->Release();
}

void SpecialItem::OnHit(E_RAYCAST_TYPE type, const Contact& contact, void* data) {
    // The type test comes before the cast of data below, which is only valid for a player's ray.
    // Shots during the invincible time are ignored, and a collected item cannot be collected
    // again.
    if (type != RAYCAST_TYPE_PLAYER || m_InvincibleTime > 0.0f || m_Collected != 0) return;
    // Ray type 0 also carries the boss machine gun: only a player's own shot collects.
    const int32_t player = ShotHitInfo_ShootingPlayer(static_cast<const ShotHitInfo*>(data));
    if (player < 0) return;
    Collect(player, KaVector{contact.point.x, contact.point.y, contact.point.z, 1.0f});
}

// Turns the hit point into a screen point and then into a UI-camera ray, so that the copy starts
// where the item was seen. It does not test m_Collected itself; OnHit does that for shots.
void SpecialItem::Collect(int32_t player, const KaVector& worldPoint) {
    KaVector screenPoint{0.0f, 0.0f, 0.0f, 0.0f};
    if (KaCamera* camera = CameraTable_GetCamera(kSceneEffectCameraSlot)) {
        camera->WorldToScreen(&worldPoint, &screenPoint, CameraTable_GetScreen(kSceneEffectCameraSlot));
    }
    // Without the UI camera the copy starts straight ahead.
    KaVector ray{0.0f, 0.0f, -1.0f, 0.0f};
    ScreenPointToCameraRay(kSpecialItemUICameraSlot, screenPoint, &ray);
    // Stretches the ray until it reaches z = -50: the ray (0.1, 0.05, -0.5) gives k = 100 and the
    // start (10, 5, -50). A ray with z of 0 has no such point, so the depth itself serves as the
    // factor.
    const float k = ray.z != 0.0f ? -kSpecialItemFlightDepth / ray.z : kSpecialItemFlightDepth;
    const KaVector start{ray.x * k, ray.y * k, ray.z * k, 1.0f};
    SpecialItemToPlayer_Spawn(start, player, m_Kind, kSpecialItemPathArc);
    m_Player = player;
    m_Collected = 1;
    m_ScreenPoint = screenPoint;
}

void SpecialItem::Main() {
    EntityObj::Main();
    if (m_Collected != 0) {
        // Hides the original while its copy flies, and overrides whatever state the blinking left.
        SetVisible(0);
        UpdateCollected();
    } else {
        UpdateFloating();
    }
}

void SpecialItem::UpdateFloating() {
    SceneNode* node = GetNode();
    if (node == nullptr) return;
    const float s = SpecialItem_ScaleAtDistance(m_ScaleRow, CameraDistance(node));
    m_CurrentScale = s;
    SetScale(s, s, s);
    const KaMatrix before = node->GetLocalMatrix();
    D3DXMATRIX spin, local = D3DXMatrixOf(before), turned;
    // The spin is multiplied in front of the local matrix, so the item turns about its own axis
    // and stays in place. The step is in degrees per call: a speed of 2 needs 180 calls for a full
    // turn.
    D3DXMatrixRotationY(&spin, m_RotateSpeed * kDegreesToRadians);
    D3DXMatrixMultiply(&turned, &spin, &local);
    node->SetLocalMatrix(KaMatrixOf(turned));
    // The body follows the drawn scale, so a distant, enlarged item also has an enlarged hit box.
    if (m_Body != nullptr) m_Body->SetScale(s, s, s);
    if (m_LightEffect != nullptr && m_LightEffect->GetNode() != nullptr) {
        m_LightEffect->GetNode()->SetPosition(
            KaVector{before.m[12], before.m[13] + GetTuningNumber("SPECIAL_ITEM_LIGHT_EFFECT_Y_OFFSET"),
                     before.m[14], 1.0f});
    }
    UpdateBlink();
    // Floating runs on the GS delta, while the wait after collection uses the NOGS one.
    const float dt = FrameTimer_GetDeltaGS();
    m_InvincibleTime = std::max(0.0f, m_InvincibleTime - dt);
    m_Life -= dt;
    if (m_Life <= 0.0f) RemoveFromScene();
}

void SpecialItem::UpdateBlink() {
    if (m_Life > kSpecialItemBlinkFrames) return;
    // Visibility flips every 3 units of life: at 10 the step is 3, odd and hidden; at 7 it is 2,
    // even and shown.
    const auto step = static_cast<int64_t>(std::floor(m_Life / 3.0f));
    SetVisible(step % 2 == 0 ? 1 : 0);
}

void SpecialItem::UpdateCollected() {
    if (m_Rewarded != 0) return;
    if (m_WaitTime > 0.0f) {
        m_WaitTime -= FrameTimer_GetDeltaNOGS();
        if (m_LightEffect != nullptr) {
            const float total = GetTuningNumber("SPECIAL_ITEM_WAIT_LIFE_TIME");
            // The light shrinks in step with the wait: with a total of 60 and 30 left, 0.125
            // becomes 0.0625. The total is read again here, hence the guard against dividing by
            // zero.
            const float scale = total > 0.0f ? std::max(0.0f, m_WaitTime) * kSpecialItemLightScale / total : 0.0f;
            m_LightEffect->SetScale(KaVector{scale, scale, scale, 1.0f});
        }
        // The reward waits for a later call even when this one used up the time.
        return;
    }
    // Once only, though the node lingers until its parent's next Main.
    m_Rewarded = 1;
    SpecialItem_GiveReward(m_Kind, m_Player, m_Value, m_ScreenPoint);
    SpecialItem_PlayPickupVoice(m_Kind, m_Player);
    RaiseAchievementEvent(kSpecialItemAchievementEvent, 0);
    RemoveFromScene();
}

void SpecialItem_Create(const KaVector& position, int32_t kind, float life, float value) {
    const KaVector raised = Raised(position);
    SceneNode* node = NewRootNodeAt(raised);
    // Tested before the item is built, so no model or item is created that would have no node.
    if (node == nullptr) return;
    auto* item = new SpecialItem(kind, life, value,
                                 DataMgr_CreateObject3D(kSpecialItemModelBank, SpecialItem_ModelForType(kind)));
    node->Attach(item);
    // The body gets the same raised position as the node, so model and hit box line up.
    item->AttachCollision(raised);
    item->Release();
    node->Release();
}

void SpecialItem_CreateFromScript(int32_t kind, float x, float y, float z, float life, float value) {
    // A refused life is none: the item leaves on its first frame.
    constexpr double kFloatMax = std::numeric_limits<float>::max();
    // The bounds span the whole finite float range and so set no tighter limit on where a script
    // may place an item.
    const KaVector at{CheckedFloat(x, -kFloatMax, kFloatMax, 0.0f, {"SpecialItemCreate", "x"}),
                      CheckedFloat(y, -kFloatMax, kFloatMax, 0.0f, {"SpecialItemCreate", "y"}),
                      CheckedFloat(z, -kFloatMax, kFloatMax, 0.0f, {"SpecialItemCreate", "z"}), 1.0f};
    SpecialItem_Create(at, kind, CheckedFrames(life, 0.0f, {"SpecialItemCreate", "life"}),
                       CheckedFrames(value, 0.0f, {"SpecialItemCreate", "value"}));
}

void SpecialItem_GiveToPlayer(int32_t player, const KaVector& point) {
    const KaVector raised = Raised(point);
    SceneNode* node = NewRootNodeAt(raised);
    if (node == nullptr) return;
    auto* item = new SpecialItem(kGiftKind, kGiftLife, 0.0f,
                                 DataMgr_CreateObject3D(kSpecialItemModelBank, SpecialItem_ModelForType(kGiftKind)));
    node->Attach(item);
    // Collected before its first Main, the gift goes straight to the wait and the reward. Its life
    // is never counted down, and without AttachCollision there is nothing to shoot.
    item->Collect(player, raised);
    item->Release();
    node->Release();
}

void SpecialItem_GetPosition(std::vector<D3DXVECTOR4>* list) {
    SceneNode* root = SceneMgr_GetRootNode();
    // A live item may still be off the tree, so a count above zero does not spare the null test
    // after the search.
    if (root == nullptr || list == nullptr || g_LiveSpecialItems == 0) return;
    SceneNode* found = root->FindByObjectName(kSpecialItemName);
    if (found == nullptr) return;
    const KaMatrix& world = found->GetWorldMatrix();
    list->push_back(D3DXVECTOR4(world.m[12], world.m[13], world.m[14], 1.0f));
}
