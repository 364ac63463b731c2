// The barricade, the traffic cone and the crate.
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cstring>

#include "enemy/enemy_alloc.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/vehicle/fragment_collsion.h"
#include "framework/base/vo_debug.h"
#include "game/achievement/achievement_system.h"
#include "game/data_mgr.h"
#include "objects/breakables/breakable_props.h"
#include "objects/common/object_math.h"
#include "objects/object_helpers.h"
#include "physics/rigid_body.h"
#include "physics/shape_library.h"
#include "scene/entity/entity_obj.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_random.h"
#include "sound/sound_mgr.h"

namespace {


constexpr int32_t kPropBreakSound = breakables::SoundCue(8, 49);
constexpr float kDegrees = 0.017453292f;

// --- barricade ---
constexpr int32_t kFenceBank = 131;
// BreakableBarricade::OnHit passes this as a bare pointer with a count of 4, so the count there
// must change with the list.
constexpr int32_t kBarricadeCues[] = {breakables::SoundCue(8, 0), breakables::SoundCue(8, 1), breakables::SoundCue(8, 2), breakables::SoundCue(8, 3)};

BreakablePropDesc BarricadeDesc() {
    BreakablePropDesc desc;
    desc.typeName = "BreakableBarricade";
    desc.bodyOffsetY = 0.75f;
    desc.shape = 19;
    desc.mass = 1000.0f;
    desc.mask = 0x14808000u;
    // A negative restitution leaves the library's own value, because CreateBody applies only
    // settings of 0 or more; the two zeros do get set as dampings.
    desc.settings = BreakableSleepySettings(2.0f, -1.0f, 0.0f, 0.0f);
    desc.settings.hasAngularFactor = true;
    // Bullet scales turning by this factor per world axis: none about X, a tenth about Y and all
    // of it about Z, the axis OnHit twists.
    desc.settings.angularFactor = D3DXVECTOR3(0.0f, 0.1f, 1.0f);
    desc.obstacleKind = 2;
    desc.bank = kFenceBank;
    desc.model = 0;
    return desc;
}

// --- cone ---
constexpr int32_t kConeCues[] = {breakables::SoundCue(8, 60), breakables::SoundCue(8, 61), breakables::SoundCue(8, 62)};
constexpr float kConeRemoveTime = 60.0f;

BreakablePropDesc ConeDesc() {
    BreakablePropDesc desc;
    desc.typeName = "BreakableCone";
    desc.bodyOffsetY = 0.55f;
    desc.shape = 20;
    desc.mass = 10.0f;
    desc.mask = 0x15808000u;
    desc.settings = BreakableSleepySettings(0.7f, 1.0f, 0.1f, 0.35f);
    desc.obstacleKind = 3;
    desc.bank = 129;
    desc.model = 0;
    return desc;
}

// --- crate ---
constexpr int32_t kWoodBoxBank = 128;
constexpr int32_t kCrateCues[] = {breakables::SoundCue(8, 65), breakables::SoundCue(8, 66)};
constexpr int32_t kCrateBreakSound = breakables::SoundCue(3, 37);
constexpr int32_t kCratePieceShape = 18;
constexpr int32_t kCratePieceModel = 3;
constexpr int32_t kCrateBreakMotion = 6;

BreakablePropDesc CrateDesc() {
    BreakablePropDesc desc;
    desc.typeName = "BreakableCrate";
    desc.bodyOffsetY = 0.75f;
    desc.shape = 17;
    desc.mass = 1000.0f;
    desc.mask = 0x14808000u;
    desc.settings = BreakableSleepySettings(0.7f, -1.0f, 0.1f, 0.85f);
    desc.settings.hasAngularFactor = true;
    desc.settings.angularFactor = D3DXVECTOR3(0.5f, 0.5f, 0.5f);
    desc.obstacleKind = 1;
    desc.bank = kWoodBoxBank;
    desc.model = 0;
    return desc;
}

// The pieces' local matrices relative to the crate's body.
void CratePieceLocal(int32_t i, D3DXMATRIX* out) {
    // Piece 0 sits in the middle; 1 and 2 lie on the +X and -X sides, 3 and 4 on +Z and -Z.
    // ThrowPieces picks its push directions by the same numbering.
    static const D3DXVECTOR3 kAt[BreakableCrate::kPieceCount] = {
        {0.0f, 0.75f, 0.0f}, {0.75f, 0.5f, 0.0f}, {-0.75f, 0.5f, 0.0f}, {0.0f, 0.5f, 0.75f}, {0.0f, 0.5f, -0.75f}};
    if (i == 0) {
        D3DXMatrixIdentity(out);
    } else if (i <= 2) {
        D3DXMatrixRotationYawPitchRoll(out, 0.0f, 30.0f * kDegrees, 90.0f * kDegrees);
    } else {
        D3DXMATRIX rx, rz;
        D3DXMatrixRotationX(&rx, 90.0f * kDegrees);
        D3DXMatrixRotationZ(&rz, 30.0f * kDegrees);
        MatrixMultiply(out, rx, rz);  // Ry(0) between them is the identity
    }
    MatrixSetTranslation(out, kAt[i]);
}


}  // namespace

// --- BreakableBarricade ---

BreakableBarricade::BreakableBarricade(int32_t id, const D3DXMATRIX& placement) : BreakableObjSimpleBase(id) {
    BuildProp(BarricadeDesc(), placement, HitListener(this, &BreakableBarricade::OnHit));
}

void BreakableBarricade::OnHit(E_RAYCAST_TYPE kind, const Contact& contact, void* data) {
    BreakableShotReaction reaction;
    reaction.torque = true;
    // A coin flip picks the sign, so the barricade is twisted about Z either way. With torque set,
    // PushBody uses no impulse along the shot.
    reaction.torqueImpulse = D3DXVECTOR3(0.0f, 0.0f, (KaMathRandInt(2) & 1) != 0 ? -600.0f : 600.0f);
    reaction.hitEffect = 197;
    reaction.hitCues = kBarricadeCues;
    reaction.hitCueCount = 4;
    HandleShot(kind, contact, data, reaction);
}

// Stages only rise: a repeated or lower stage is ignored, and a jump from 0 to 2 skips model 1.
// Stage 2 starts the motion by which Main fades the prop and then removes it.
void BreakableBarricade::Break(int32_t stage) {
    if (stage <= GetStage()) return;
    if (stage == 1) {
        SwapEntity(kFenceBank, 1);
    } else if (stage == 2) {
        if (EntityObj* entity = SwapEntity(kFenceBank, 2)) entity->PlayMotion(BankMotion(kFenceBank, 3));
        // The body keeps its group but only those mask bits that are also in kBodyOutMask. A
        // missing body gives zeros here, which TakeBodyOut then leaves unused.
        TakeBodyOut(GetBody() != nullptr ? GetBody()->GetGroup() : 0,
                    (GetBody() != nullptr ? GetBody()->GetMask() : 0) & breakables::kBodyOutMask, false);
        SoundMgr_PlaySE(kPropBreakSound, 1.0f);
    }
    SetStage(stage);
}

void BreakableBarricade::Main() {
    FadeWithBreakMotion();
    BreakableObjSimpleBase::Main();
}

// --- BreakableCone ---

BreakableCone::BreakableCone(int32_t id, const D3DXMATRIX& placement) : BreakableObjSimpleBase(id) {
    BuildProp(ConeDesc(), placement, HitListener(this, &BreakableCone::OnHit));
}

void BreakableCone::OnHit(E_RAYCAST_TYPE kind, const Contact& contact, void* data) {
    BreakableShotReaction reaction;
    reaction.impulse = 200.0f;
    reaction.hitEffect = 244;
    reaction.hitCues = kConeCues;
    reaction.hitCueCount = 3;
    HandleShot(kind, contact, data, reaction);
}

// Stage 2 keeps both model and body, so shots can still push the cone while it fades; stage 1 is
// only recorded.
void BreakableCone::Break(int32_t stage) {
    if (stage <= GetStage()) return;
    if (stage == 2) {
        m_BreakTimer = 0.0f;
        SoundMgr_PlaySE(kPropBreakSound, 1.0f);
        RaiseAchievementEvent(21, 0);
        RaiseAchievementEvent(22, 0);
    }
    SetStage(stage);
}

void BreakableCone::Main() {
    // With an end time of 60 the cone is opaque up to 40, at half alpha at 50 and removed at 60.
    FadeWithTimer(&m_BreakTimer, kConeRemoveTime);
    BreakableObjSimpleBase::Main();
}

// --- BreakableCrate ---

BreakableCrate::BreakableCrate(int32_t id, const D3DXMATRIX& placement) : BreakableObjSimpleBase(id) {
    BuildProp(CrateDesc(), placement, HitListener(this, &BreakableCrate::OnHit));
}

void BreakableCrate::OnHit(E_RAYCAST_TYPE kind, const Contact& contact, void* data) {
    BreakableShotReaction reaction;
    reaction.impulse = 800.0f;
    reaction.hitEffect = 197;
    reaction.hitCues = kCrateCues;
    reaction.hitCueCount = 2;
    HandleShot(kind, contact, data, reaction);
}

// Stage 2 moves the model to a node apart from the body's before TakeBodyOut disables the
// collision's node, under which the old model node hangs. The pieces are thrown last, from the
// body's pose, which stays readable because the prop still holds the body.
void BreakableCrate::Break(int32_t stage) {
    if (stage <= GetStage()) return;
    if (stage == 1) {
        SwapEntity(kWoodBoxBank, 1);
    } else if (stage == 2) {
        RaiseAchievementEvent(22, 0);
        if (EntityObj* entity = SwapEntityOnNewNode(kWoodBoxBank, 2)) {
            entity->PlayMotion(BankMotion(kWoodBoxBank, kCrateBreakMotion));
        }
        TakeBodyOut(GetBody() != nullptr ? GetBody()->GetGroup() : 0, breakables::kBodyOutMask, true);
        if (GetBody() != nullptr && GetBody()->GetLibraryBody() != nullptr) {
            btRigidBody* library = GetBody()->GetLibraryBody();
            library->setDamping(0.9f, 0.9f);
            library->setAngularFactor(btVector3(0.1f, 0.1f, 0.1f));
        }
        SoundMgr_PlaySE(kCrateBreakSound, 0.5f);
        SetWaveDamageEnabled(0);
        ThrowPieces();
    }
    SetStage(stage);
}

// Each piece gets its own body, collision, node and, when its model loads, entity. With no root
// node or body it returns before any random draw.
void BreakableCrate::ThrowPieces() {
    SceneNode* root = SceneMgr_GetRootNode();
    if (root == nullptr || GetBody() == nullptr) return;
    // All the pushes are drawn first, in piece order (the up component, then the side one).
    D3DXVECTOR3 push[kPieceCount];
    push[0] = D3DXVECTOR3(0.0f, 60.0f + KaMathRandFloat(20.0f), 0.0f);
    for (int32_t i = 1; i < kPieceCount; ++i) {
        // Separate statements fix the order of the two draws; as arguments of one call, C++ would
        // leave it open.
        const float up = 70.0f + KaMathRandFloat(20.0f);
        const float side = KaMathRandFloat(50.0f);
        // Odd pieces go positive and even ones negative: piece 2 with side 30 and up 80 gets (-30,
        // 80, 0), piece 3 with the same draws (0, 80, 30). These match the sides given in
        // CratePieceLocal.
        const float sign = (i % 2 == 1) ? 1.0f : -1.0f;
        push[i] = i <= 2 ? D3DXVECTOR3(sign * side, up, 0.0f) : D3DXVECTOR3(0.0f, up, sign * side);
    }
    const D3DXMATRIX bodyWorld = GetBody()->GetWorldMatrix();
    for (int32_t i = 0; i < kPieceCount; ++i) {
        D3DXMATRIX local, world;
        CratePieceLocal(i, &local);
        // The local matrix comes first, so a piece's offset turns with the crate as it lies when
        // it breaks.
        MatrixMultiply(&world, local, bodyWorld);
        auto* body = new FragmentRigidBody(10.0f, ShapeLibrary_GetShape(kCratePieceShape), world, 0.5f);
        body->SetGravityScale(1.0f);
        btRigidBody* library = body->GetLibraryBody();
        if (library != nullptr) {
            library->setCcdSweptSphereRadius(0.1f);
            library->setCcdMotionThreshold(0.05f);
            library->setFriction(1.0f);
            library->setRestitution(1.0f);
        }
        // Each piece draws its look separately. A model that fails to load is logged, and the
        // fragment is still made without one.
        const int32_t model = kCratePieceModel + KaMathRandInt(3);
        KaObject3D* object = DataMgr_CreateObject3D(kWoodBoxBank, model);
        if (object == nullptr) VoPrintf("[Breakable] bank %d has no model %d\n", kWoodBoxBank, model);
        EntityObj* entity = object != nullptr ? CreateEntityObj(object, 1) : nullptr;
        auto* collision = new FragmentCollsion(body, entity);
        collision->m_Life = 80.0f;
        collision->m_DarkenTime = 0.0f;
        collision->m_FadeTime = 30.0f;
        SceneNode* node = NewSceneNodeWithMatrix(root, ToKaMatrix(world));
        node->Attach(collision);
        if (entity != nullptr) {
            SceneNode* modelNode = NewSceneNode(node);
            modelNode->Attach(entity);
            modelNode->Release();
            entity->Release();
        }
        // Once a wave has hit the crate, its pieces get no push and these three draws are skipped.
        // The second argument of applyImpulse is the lever arm from the centre, up to 0.15 on each
        // axis, which sets the piece spinning.
        if (!IsHitByWave() && library != nullptr) {
            const float rx = KaMathRandFloat(0.3f) - 0.15f;
            const float ry = KaMathRandFloat(0.3f) - 0.15f;
            const float rz = KaMathRandFloat(0.3f) - 0.15f;
            library->applyImpulse(btVector3(push[i].x, push[i].y, push[i].z), btVector3(rx, ry, rz));
        }
        // These drop the creating references; library belongs to body, so they come after its last
        // use.
        node->Release();
        collision->Release();
        body->Release();
    }
}

void BreakableCrate::Main() {
    FadeWithBreakMotion();
    BreakableObjSimpleBase::Main();
}
