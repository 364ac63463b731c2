// The signboard, the office chair and the office plant (a pot with shakable leaves).
#include <cstring>

#include "enemy/special_weapon_module.h"
#include "objects/breakables/breakable_props.h"
#include "objects/common/object_math.h"
#include "objects/object_helpers.h"
#include "physics/collision_shape.h"
#include "physics/rigid_body.h"
#include "physics/shape_library.h"
#include "scene/entity/entity_obj.h"
#include "scene/node/scene_node.h"
#include "sound/sound_mgr.h"
#include "app/frame_timer.h"

namespace {


constexpr int32_t kOfficeBank = 69;
// The number of cues in each table has to agree with the player it is given to: seven for
// PlaySoundRandomOf7, four for PlaySoundRandomOf4, and the 3 passed with kPlantCues.
constexpr int32_t kSignboardCues[7] = {breakables::SoundCue(8, 33), breakables::SoundCue(8, 34), breakables::SoundCue(8, 35), breakables::SoundCue(8, 36),
                                       breakables::SoundCue(8, 37), breakables::SoundCue(8, 38), breakables::SoundCue(8, 39)};
constexpr int32_t kChairCues[4] = {breakables::SoundCue(8, 40), breakables::SoundCue(8, 41), breakables::SoundCue(8, 42), breakables::SoundCue(8, 43)};
constexpr int32_t kPlantCues[3] = {breakables::SoundCue(8, 45), breakables::SoundCue(8, 46), breakables::SoundCue(8, 47)};

// One part of a compound shape. A box ignores axis, and a cylinder ignores c.
struct CompoundChild {
    bool cylinder;
    int32_t axis;
    float a, b, c;  // box half extents, or radius and half height
    // Offset of the part's centre from the compound's origin. Parts are only moved, never turned,
    // so a lying cylinder has to be made through its axis.
    D3DXVECTOR3 at;
};

// Fills the library compound once; every later prop shares it.
CollisionShape* FilledCompound(int32_t slot, const CompoundChild* children, int32_t count) {
    // Gives null when the slot is empty or holds a shape of another kind, and the caller then gets
    // null as well.
    auto* compound = dynamic_cast<CompoundShape*>(ShapeLibrary_GetShape(slot));
    // The child count doubles as the mark of a filled compound. Without this test each new prop
    // would add the same parts again to the shared shape.
    if (compound == nullptr || compound->GetChildCount() > 0) return compound;
    for (int32_t i = 0; i < count; ++i) {
        const CompoundChild& c = children[i];
        CollisionShape* child = c.cylinder ? static_cast<CollisionShape*>(new CylinderShape(c.axis, c.a, c.b))
                                           : static_cast<CollisionShape*>(new BoxShape(c.a, c.b, c.c));
        D3DXMATRIX m;
        MatrixTranslationFromVector(&m, c.at);
        compound->AddChild(child, m);
        child->Release();  // the compound keeps it
    }
    return compound;
}

// Sets what the three office props describe alike. The collision shape is left to the caller: the
// signboard and the chair set a compound, the plant a library shape number.
BreakablePropDesc OfficeDesc(const char* name, float offset, float mass, uint32_t mask, int32_t kind, int32_t model) {
    BreakablePropDesc desc;
    desc.typeName = name;
    desc.bodyOffsetY = offset;
    desc.mass = mass;
    desc.mask = mask;
    desc.obstacleKind = kind;
    desc.bank = kOfficeBank;
    desc.model = model;
    return desc;
}


}  // namespace

CollisionShape* BreakableSignboard_Shape() {
    static const CompoundChild kChildren[] = {
        {false, 0, 0.35f, 0.5f, 0.07f, {0.0f, 0.75f, 0.0f}},
        {true, 1, 0.05f, 1.0f, 0.0f, {0.0f, 0.35f, 0.0f}},
        {false, 0, 0.15f, 0.05f, 0.2f, {0.0f, -0.6f, 0.0f}},
    };
    return FilledCompound(28, kChildren, 3);
}

// The lowest part is the stem, centred at -0.07 with half height 0.28, so it ends at -0.35, the
// body offset of the chair. The last cylinder lies along x and reaches 0.25 to each side, as wide
// as the seat.
CollisionShape* BreakableOfficeChair_Shape() {
    static const CompoundChild kChildren[] = {
        {false, 0, 0.2f, 0.3f, 0.07f, {0.0f, 0.45f, -0.3f}},
        {false, 0, 0.25f, 0.04f, 0.3f, {0.0f, 0.16f, -0.01f}},
        {true, 1, 0.03f, 0.28f, 0.0f, {0.0f, -0.07f, 0.0f}},
        {true, 1, 0.4f, 0.06f, 0.0f, {0.0f, -0.27f, 0.0f}},
        {true, 0, 0.04f, 0.25f, 0.0f, {0.0f, 0.16f, -0.25f}},
    };
    return FilledCompound(31, kChildren, 5);
}

// --- BreakableSignboard ---

BreakableSignboard::BreakableSignboard(int32_t id, const D3DXMATRIX& placement) : BreakableObjSimpleBase(id) {
    // The compound has to be set before BuildProp, which reads the whole description and also
    // takes the listener that leads hits to OnHit.
    BreakablePropDesc desc = OfficeDesc("BreakableSignboard", 0.65f, 10.0f, 0x15808000u, 9, 14);
    desc.compound = BreakableSignboard_Shape();
    desc.settings.linearDamping = 0.0f;
    desc.settings.angularDamping = 0.99f;
    BuildProp(desc, placement, HitListener(this, &BreakableSignboard::OnHit));
}

void BreakableSignboard::OnHit(E_RAYCAST_TYPE kind, const Contact& contact, void* data) {
    PlaySoundRandomOf7(kSignboardCues, 2.0f);
    // The sound above plays for every hit, but only the first one is passed to HandleShot. The
    // flag is never cleared again, so later shots neither push the board nor start the hit effect
    // from here.
    if (m_HitHandled != 0) return;
    BreakableShotReaction reaction;
    reaction.impulse = 125.0f;
    reaction.hitEffect = 28;
    HandleShot(kind, contact, data, reaction);
    m_HitHandled = 1;
}

void BreakableSignboard::Break(int32_t stage) {
    // A stage only moves forward. Asking for the current or an earlier one does nothing, so
    // repeated breaks are harmless.
    if (stage > GetStage()) SetStage(stage);
}

void BreakableSignboard::Main() {
    FadeWithTimer(&m_BreakTimer, 40.0f);
    BreakableObjSimpleBase::Main();
}

// --- BreakableOfficeChair ---

BreakableOfficeChair::BreakableOfficeChair(int32_t id, const D3DXMATRIX& placement) : BreakableObjSimpleBase(id) {
    BreakablePropDesc desc = OfficeDesc("BreakableOfficeChair", 0.35f, 25.0f, 0x15808000u, 12, 8);
    desc.compound = BreakableOfficeChair_Shape();
    BuildProp(desc, placement, HitListener(this, &BreakableOfficeChair::OnHit));
}

void BreakableOfficeChair::OnHit(E_RAYCAST_TYPE kind, const Contact& contact, void* data) {
    PlaySoundRandomOf4(kChairCues, 1.5f);
    // Unlike the signboard there is no flag for the first hit, so each shot gets the full
    // reaction.
    BreakableShotReaction reaction;
    reaction.impulse = 200.0f;
    reaction.hitEffect = 244;
    HandleShot(kind, contact, data, reaction);
}

void BreakableOfficeChair::Break(int32_t stage) {
    if (stage > GetStage()) SetStage(stage);
}

void BreakableOfficeChair::Main() {
    FadeWithTimer(&m_BreakTimer, 60.0f);
    BreakableObjSimpleBase::Main();
}

// --- BreakableOfficePlant ---

namespace {

constexpr float kLeavesOffset = 1.19f;
constexpr float kShakeFrames = 35.0f;
// Used twice: as the time after which a hit turns the light shake into the hard one, and as the
// time in the hard shake from which hits count towards another round.
constexpr float kHardShakeAfter = 5.0f;
constexpr float kHardShakeFrames = 15.0f;

}  // namespace

BreakableOfficePlant::BreakableOfficePlant(int32_t id, const D3DXMATRIX& placement) : BreakableObjSimpleBase(id) {
    BreakablePropDesc desc = OfficeDesc("BreakableOfficePlant", 0.19f, 1000.0f, 0x10808000u, 10, 5);
    desc.shape = 29;
    BuildProp(desc, placement, HitListener(this, &BreakableOfficePlant::OnHit));
    // The override belongs to the entity, so ChangeLeafState has to set it again on each entity it
    // swaps in.
    if (GetEntity() != nullptr) GetEntity()->SetLayerOverride(1, 1);

    CollisionShape* shape = ShapeLibrary_GetShape(30);
    // Without this shape the plant stays a pot whose leaves cannot be hit, and both leaves
    // pointers remain null.
    if (shape == nullptr) return;
    const D3DXVECTOR3 offset(0.0f, kLeavesOffset, 0.0f);
    D3DXVECTOR3 turned;
    // Transforms the offset as a direction, so it is turned with the pot but does not pick up the
    // placement's position, which leavesWorld already holds. For a pot turned only about y it
    // stays (0, 1.19, 0).
    D3DXVec3TransformNormal(&turned, &offset, &placement);
    D3DXMATRIX leavesWorld = placement;
    MatrixTranslate(&leavesWorld, turned);
    m_LeavesBody = new RigidBody(0.0f, shape, leavesWorld);
    m_LeavesBody->SetCollisionCategories(breakables::kStaticObstacleGroup, 0);
    m_LeavesCollision = new ObstacleCollision(m_LeavesBody, 0);
    m_LeavesCollision->SetObstacleKind(11);
    // The leaves have their own listener, so a shot there reaches OnLeavesHit and not the pot's
    // OnHit.
    Listen(m_LeavesCollision, HitListener(this, &BreakableOfficePlant::OnLeavesHit));
    if (GetNode() != nullptr) {
        SceneNode* node = NewSceneNodeWithMatrix(GetNode(), ToKaMatrix(leavesWorld));
        node->Attach(m_LeavesCollision);
        // Gives up only the reference from creation. The plant keeps its own pointers to the
        // collision and the body until the destructor.
        node->Release();
    }
}

BreakableOfficePlant::~BreakableOfficePlant() {
    if (m_LeavesCollision != nullptr) {
        // The listener holds a pointer to this plant, and the scene node may keep the collision
        // alive for longer. It must be taken out before the plant is gone, or a later hit would
        // call into a destroyed object.
        m_LeavesCollision->GetHitListeners().erase(HitListener(this, &BreakableOfficePlant::OnLeavesHit));
    }
    // The collision was built on the body, so it is given up first.
    GrabablePtr_Reset(&m_LeavesCollision);
    GrabablePtr_Reset(&m_LeavesBody);
}

void BreakableOfficePlant::OnHit(E_RAYCAST_TYPE kind, const Contact& contact, void* data) {
    PlayRandomSE(kPlantCues, 3, 2.0f);
    BreakableShotReaction reaction;
    reaction.hitEffect = 244;
    HandleShot(kind, contact, data, reaction);
}

void BreakableOfficePlant::OnLeavesHit(E_RAYCAST_TYPE kind, const Contact& contact, void* /*data*/) {
    // Leaves take no damage and no push. The hit is only noted for the next UpdateLeaves, so
    // several hits within one frame count as one.
    PlaceShotMark(kind, contact);
    m_LeavesHit = 1;
}

// Moves the leaves to another state and swaps in its model and motion. Broken is final: once it is
// reached every further change is ignored, so a late hit cannot make broken leaves shake again.
void BreakableOfficePlant::ChangeLeafState(int32_t state) {
    if (state == m_LeafState || m_LeafState == kLeavesBroken) return;
    m_PendingShake = 0;
    m_LeafState = state;
    // Going idle keeps the entity and its motion as they are. Only the state changes, which lets
    // the next hit start a new shake.
    if (state == kLeavesIdle) return;
    // Both tables are indexed by LeafState. Their first entries are not read, since the idle state
    // has already returned.
    static const int32_t kModel[4] = {5, 5, 6, 1};
    static const int32_t kMotion[4] = {-1, 22, 23, 18};
    if (state != kLeavesShaking) GetSpecialWeaponModule()->SetOwner(nullptr);
    EntityObj* entity = SwapEntityOnNewNode(kOfficeBank, kModel[state]);
    if (entity == nullptr) return;
    // The breaking motion runs once, while the shakes loop at double speed until UpdateLeaves ends
    // them.
    if (state == kLeavesBroken) {
        entity->PlayMotion(BankMotion(kOfficeBank, kMotion[state]));
    } else {
        entity->PlayMotionLoop(BankMotion(kOfficeBank, kMotion[state]));
        entity->SetMotionSpeed(2.0f);
    }
    entity->SetLayerOverride(1, 1);
}

// Steps the shaking once per frame from the hit flag and the time in the state. Each way out of a
// shake sets the timer back to 0, so the next one starts from there.
void BreakableOfficePlant::UpdateLeaves() {
    const float delta = FrameTimer_GetDeltaGS();
    switch (m_LeafState) {
        case kLeavesIdle:
            if (m_LeavesHit != 0) ChangeLeafState(kLeavesShaking);
            break;
        case kLeavesShaking:
            m_LeafTimer += delta;
            // A hit in the first 5 units of the light shake is lost, because Main clears the flag
            // each frame. A hit at 6 starts the hard shake, and with no such hit the leaves go
            // idle at 35.
            if (m_LeavesHit != 0 && m_LeafTimer > kHardShakeAfter) {
                ChangeLeafState(kLeavesShakingHard);
                m_LeafTimer = 0.0f;
            } else if (m_LeafTimer >= kShakeFrames) {
                ChangeLeafState(kLeavesIdle);
                m_LeafTimer = 0.0f;
            }
            break;
        case kLeavesShakingHard:
            m_LeafTimer += delta;
            if (m_LeafTimer >= kHardShakeAfter) {
                // From 5 units on, a hit books another round, and a frame without one turns
                // looping off so that the motion can run out. For example, a hit at 8 sets
                // m_PendingShake, and at 15 looping is turned on again and the timer restarts for
                // 15 more.
                if (m_LeavesHit != 0) {
                    m_PendingShake = 1;
                } else if (GetEntity() != nullptr) {
                    GetEntity()->SetSlotLoop(0, 0);
                }
            }
            if (m_LeafTimer >= kHardShakeFrames) {
                if (m_PendingShake != 0) {
                    if (GetEntity() != nullptr) GetEntity()->SetSlotLoop(0, 1);
                    m_PendingShake = 0;
                } else {
                    ChangeLeafState(kLeavesIdle);
                }
                m_LeafTimer = 0.0f;
            }
            break;
        default:
            break;
    }
}

void BreakableOfficePlant::Break(int32_t stage) {
    if (stage <= GetStage()) return;
    // Only stage 2 breaks the leaves. Stage 1 is merely recorded, and the leaves go on reacting to
    // hits.
    if (stage == 2) ChangeLeafState(kLeavesBroken);
    SetStage(stage);
}

void BreakableOfficePlant::Main() {
    UpdateLeaves();
    FadeWithTimer(&m_BreakTimer, 30.0f);
    // Cleared only after UpdateLeaves has read it, so a hit reported between two frames is seen
    // exactly once.
    m_LeavesHit = 0;
    BreakableObjSimpleBase::Main();
}
