/*
 * Takes a fixed rock through three looks as its break stage rises. Setup builds the nodes, the
 * first entity and the collision, whose hits come back through OnHit. Break swaps the look and, at
 * stage 2, also takes the body out, plays the break sound and may start dust. Each look is a new
 * entity on the same placement node, over models held from construction to destruction. The dust
 * lives under the root node with a controller of its own that slows it down.
 */
#include "objects/breakables/breakable_stone.h"

#include "app/frame_timer.h"
#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "objects/breakables/shared_model.h"
#include "objects/object_helpers.h"
#include "physics/rigid_body.h"
#include "physics/shape_library.h"
#include "scene/entity/entity_obj.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"

namespace {

constexpr int32_t kStoneHitCues[] = {breakables::SoundCue(8, 52), breakables::SoundCue(8, 53),
                                     breakables::SoundCue(8, 54)};
constexpr int32_t kStoneBreakSound = breakables::SoundCue(8, 48);
constexpr uint32_t kStoneMask = 0x04000000u;
constexpr float kDustStartSpeed = 3.0f;
constexpr float kDustSpeed = 1.4f;
// Counted in the units of FrameTimer_GetDeltaNOGS, which Post adds up.
constexpr float kDustFastFrames = 5.0f;

}  // namespace

BreakableStone::BreakableStone(int32_t id, const D3DXMATRIX& placement, const BreakableStoneDesc& desc)
    : BreakableObjSimpleBase(id), m_Desc(desc), m_Placement(placement) {
    // All looks are loaded up front, so a later change only has to make an entity. An entry stays
    // null when the bank lacks that model.
    for (int32_t look = kIntact; look <= kBroken; ++look) m_Models[look] = NewSharedObject3D(desc.bank, desc.models[look]);
    SetTypeName(desc.typeName);
    SetHpAndMax(GetBreakableHp(desc.typeName));
    SetScore(GetBreakableScore(desc.typeName));
}

BreakableStone::~BreakableStone() {
    // Drops only the creator's references; an entity that still shows a model holds its own.
    for (SharedObject3D*& model : m_Models) GrabablePtr_Reset(&model);
    GrabablePtr_Reset(&m_PlacementNode);
}

void BreakableStone::Setup() {
    SceneNode* root = SceneMgr_GetRootNode();
    if (root == nullptr) return;
    SceneNode* propNode = NewSceneNode(root);
    propNode->Attach(this);
    GrabablePtr_Reset(&m_PlacementNode);
    // Must exist before the next two calls: ShowLook attaches its entity to this node and
    // CreateCollision puts the collision node under it.
    m_PlacementNode = NewSceneNodeWithMatrix(propNode, ToKaMatrix(m_Placement));
    ShowLook(kIntact);
    CreateCollision(m_PlacementNode);
    propNode->Release();  // the root keeps it
}

void BreakableStone::CreateCollisionAt(SceneNode* node, int32_t shape, const D3DXVECTOR3& offset,
                                       int32_t obstacleKind) {
    D3DXMATRIX local;
    MatrixFromPlacement(&local, offset.x, offset.y, offset.z, 0.0f, 0.0f, 0.0f);
    // The offset lives in this node's matrix, while the body is created at the identity. For the
    // big rocks the node sits 0.14 up in y and 0.2 back in z from the placement.
    SceneNode* collisionNode = node != nullptr ? NewSceneNodeWithMatrix(node, ToKaMatrix(local)) : nullptr;
    D3DXMATRIX origin;
    D3DXMatrixIdentity(&origin);
    CreateBody(ShapeLibrary_GetShape(shape), 0.0f, origin, breakables::kPropGroup, kStoneMask, BreakableBodySettings{},
               obstacleKind, HitListener(this, &BreakableStone::OnHit), collisionNode, 1);
    GrabablePtr_Reset(&collisionNode);  // its parent keeps it
}

// Returns the new entity so that Break can start a motion on it. A missing model leaves the rock
// with no entity and returns null, which callers must expect.
EntityObj* BreakableStone::ShowLook(int32_t look) {
    ReleaseEntity();
    SharedObject3D* model = m_Models[look];
    if (model == nullptr) {
        SetEntity(nullptr);
        return nullptr;
    }
    auto* entity = new SharedModelEntity(model);
    if (m_PlacementNode != nullptr) m_PlacementNode->Attach(entity);
    SetEntity(entity);
    return entity;
}

void BreakableStone::OnHit(E_RAYCAST_TYPE kind, const Contact& contact, void* data) {
    // Kinematic: no push.
    HandleShot(kind, contact, data, BreakableShotReaction{});
    // HandleShot has already had the hit, whatever its kind; the effect and sound are only for
    // player hits that carry shot data.
    if (kind != RAYCAST_TYPE_PLAYER || data == nullptr) return;
    PlayHitEffect(HitEffectMatrix(contact));
    PlayRandomSE(kStoneHitCues, 3, 1.0f);
}

void BreakableStone::Break(int32_t stage) {
    // Stages only rise, so a repeated stage 2 cannot replay the sound and dust. A jump from 0 to 2
    // skips the damaged look.
    if (stage <= GetStage()) return;
    if (stage == 1) {
        ShowLook(kDamaged);
    } else if (stage == 2) {
        if (EntityObj* entity = ShowLook(kBroken)) entity->PlayMotion(BankMotion(m_Desc.bank, m_Desc.breakMotion));
        // The group is kept and the mask is cut down to the bits also in kBodyOutMask; without a
        // body both are passed as 0.
        const RigidBody* body = GetBody();
        TakeBodyOut(body != nullptr ? body->GetGroup() : 0, (body != nullptr ? body->GetMask() : 0) & breakables::kBodyOutMask,
                    true, true);
        SoundMgr_PlaySE(kStoneBreakSound, 1.0f);
        if (m_Desc.breakEffect >= 0) StartDust();
    }
    SetStage(stage);
}

void BreakableStone::StartDust() {
    SceneNode* root = SceneMgr_GetRootNode();
    if (root == nullptr) return;
    const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, m_Desc.breakEffect);
    if (data == nullptr) {
        VoPrintf("[Breakable] bank %d has no effect %d\n", kCommonEffectBank, m_Desc.breakEffect);
        return;
    }
    // Placed under the root at the rock's own matrix, so the cloud does not hang on the rock's
    // nodes.
    SceneNode* node = NewSceneNodeWithMatrix(root, ToKaMatrix(m_Placement));
    PlixEffect* dust = NewPlixEffect(0, data);
    dust->SetDrawLayer(kPlixSoftParticleLayer);
    dust->m_TimeScaler = SpeederNOGS::GetInstance();
    dust->m_AutoRemove = 1;
    dust->Start();
    node->Attach(dust);
    SceneNode* controlNode = NewSceneNode(node);
    // The controller takes its own reference to the effect, so Post can write to it even after the
    // local reference is released.
    auto* controller = new PlixEffectSpeedControler(dust);
    controlNode->Attach(controller);
    controller->Release();
    controlNode->Release();
    dust->Release();
    node->Release();
}

void BreakableStone::Main() {
    FadeWithBreakMotion();
    BreakableObjSimpleBase::Main();
}

// --- PlixEffectSpeedControler ---

PlixEffectSpeedControler::PlixEffectSpeedControler(PlixEffect* effect) : SceneObj(""), m_Effect(effect) {
    m_Effect->Grab();
    m_Effect->m_TimeScale = kDustStartSpeed;
}

PlixEffectSpeedControler::~PlixEffectSpeedControler() {
    m_Effect->Release();
}

void PlixEffectSpeedControler::Post() {
    m_Timer += FrameTimer_GetDeltaNOGS();
    // With a delta of 1.0 per call, the first four calls leave the speed at 3.0 and the fifth,
    // reaching 5.0, sets 1.4.
    if (m_Timer >= kDustFastFrames) m_Effect->m_TimeScale = kDustSpeed;
}
