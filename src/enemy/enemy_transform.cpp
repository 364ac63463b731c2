// The enemy's changes of form: a script transformation into another type, and the dying change of
// vehicles and tanks, which leaves a new form behind or throws an E01 out as a physics body.
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>
#include <cmath>

#include "enemy/enemy.h"
#include "enemy/enemy_alloc.h"
#include "enemy/enemy_form.h"
#include "enemy/enemy_form_factory.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/enemy_type.h"
#include "enemy/special_weapon_module.h"
#include "enemy/transform_dead_fragment_collsion.h"
#include "framework/base/vo_debug.h"
#include "game/diff_mgr.h"
#include "game/game_mgr_services.h"
#include "game/script_globals.h"
#include "physics/shape_library.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/entity/entity_obj.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "sound/sound_mgr.h"

namespace {

constexpr int32_t kTypeE01 = 1;
constexpr int32_t kTypeC01 = 43;
constexpr int32_t kThrownBodyShape = 1;
constexpr float kThrownBodyMass = 100.0f;
// The mask of ordinary fragments without the enemy, fragment and debris bits, so a thrown body
// does not ask to collide with those groups.
constexpr uint32_t kThrownBodyMask = 0x00808000u;

// What a new form takes over from the main entity of the form it replaces.
struct DrawingFields {
    int32_t drawFlags = -1;
    int32_t paletteEnable = -1;
    int32_t paletteIndex = -1;
    int32_t sortGroupOn = 0;
    int32_t sortGroup = 127;
    // False when the old form had no main entity. CopyDrawing then leaves the new form's own
    // settings alone instead of writing the -1 defaults.
    bool present = false;
};

// Takes values, not the entity, and is called before the old form is told to change, so later
// changes to that form do not reach the new one.
DrawingFields RememberDrawing(EnemyForm* form) {
    DrawingFields fields;
    EntityObj* entity = form != nullptr ? form->GetEntity(0) : nullptr;
    if (entity == nullptr) return fields;
    fields.drawFlags = entity->GetDrawFlags();
    fields.paletteEnable = entity->GetPaletteEnable();
    fields.paletteIndex = entity->GetPaletteIndex();
    fields.sortGroupOn = entity->GetLayerOverride();
    fields.sortGroup = entity->GetLayerOverrideValue();
    fields.present = true;
    return fields;
}

void CopyDrawing(const DrawingFields& fields, EnemyForm* form, bool sortGroup) {
    EntityObj* entity = form != nullptr ? form->GetEntity(0) : nullptr;
    if (entity == nullptr || !fields.present) return;
    entity->SetDrawFlags(fields.drawFlags);
    entity->SetPalette(fields.paletteEnable, fields.paletteIndex);
    if (sortGroup) entity->SetLayerOverride(fields.sortGroupOn, fields.sortGroup);
}

float TransformSoundVolume(const Enemy& enemy) {
    KaVector eye{0.0f, 0.0f, 0.0f, 1.0f};
    CamCtrlMgr_GetCameraPos(&eye);
    KaVector at;
    enemy.GetWorldPosition(&at);
    const float dx = at.x - eye.x, dy = at.y - eye.y, dz = at.z - eye.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Loses 0.1 dB per unit beyond 30: at distance 230 that is -20 dB, a volume of 0.1. Nearer
    // than 30 the result exceeds 1 and is clamped.
    const float volume = std::pow(10.0f, (d - 30.0f) * -0.1f / 20.0f);
    return std::clamp(volume, 0.0f, 1.0f);
}

// E01s that drop out of cars in the second scene of stage 1 stay silent after the third.
bool IsQuietE01Transformation(int32_t newType) {
    // Transform raises the count before asking, so the fourth change is already silent.
    return newType == kTypeE01 && GmMgr_GetStageNo() == 1 && GmMgr_GetSceneNo() == 2 &&
           Enemy::GetTransformedE01Count() > 3;
}

}  // namespace

// Callers run ReleasePreviousForm first, because m_PreviousForm is overwritten here. On success
// the old form stays reachable there; on failure type and form are as before.
bool Enemy::HandOverToNewForm(int32_t newType) {
    // The factory's constructors read the new type from the record.
    const int32_t oldType = m_TypeId;
    m_TypeId = newType;
    EnemyForm* next = EnemyFormFactory::GetInstance()->Create(newType, this);
    if (next == nullptr) {
        VoPrintError("Enemy: the form of type %d could not be made; enemy %d keeps its form\n", newType,
                     m_Id);
        m_TypeId = oldType;
        return false;
    }
    m_PreviousForm = m_Form;
    m_Form = next;
    return true;
}

void Enemy::Transform(int32_t newType, int32_t pose) {
    // A dead enemy does not transform this way; TransformDead has no such test.
    if (m_Hp <= 0.0f || m_Form == nullptr) return;
    // Checked before anything is changed, so an unknown type leaves the enemy as it was.
    if (!EnemyFormFactory::GetInstance()->IsRegistered(newType)) {
        VoPrintError("Enemy: enemy %d cannot transform into type %d: no form for it\n", m_Id, newType);
        return;
    }
    // -1 leaves the choice to the movement: an enemy that is practically standing still gets pose
    // 1, a moving one keeps -1.
    if (pose == -1) {
        KaVector v;
        GetMoveVelocity(&v);
        if (std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) < 0.0001f) pose = 1;
    }
    m_ScriptPose = pose;
    // Counts changes out of a C01, whatever the new type is.
    if (m_Form->GetTypeId() == kTypeC01) SetTransformedE01Count(GetTransformedE01Count() + 1);

    ReleasePreviousForm();
    EnemyForm* previous = m_Form;
    // Must come before TransformOut, which may alter the old form's drawing.
    const DrawingFields drawing = RememberDrawing(previous);
    previous->TransformOut(pose);
    if (!previous->IsHumanoid()) previous->SetEnableCollision(0);

    if (!HandOverToNewForm(newType)) return;
    EnemyForm* next = m_Form;
    next->Initialize();
    CopyDrawing(drawing, next, true);

    const float newMax = DiffMgr_GetEnemyParam("Hp", m_SpecialId, newType);
    // Without an old maximum there is no ratio to carry over: the hit points stay.
    if (m_MaxHp > 0.0f) m_Hp = m_Hp / m_MaxHp * newMax;
    m_MaxHp = newMax;

    next->TransformIn(pose);
    if (!next->IsHumanoid()) next->SetEnableCollision(0);

    if (!IsQuietE01Transformation(newType))
        SoundMgr_PlaySE(GetTransformSoundId(previous->GetTypeId()), TransformSoundVolume(*this));

    SpecialWeaponModule* from = previous->GetSpecialWeaponModule();
    SpecialWeaponModule* to = next->GetSpecialWeaponModule();
    // The carried item passes on only if both forms have a special weapon module.
    if (from != nullptr && to != nullptr)
        to->SetItem(from->IsCarrying() ? 1 : 0, from->GetKind(), from->GetCarryTime(), from->GetExtra());
}

void Enemy::TransformDead(int32_t newType) {
    if (m_Form == nullptr) return;
    if (!EnemyFormFactory::GetInstance()->IsRegistered(newType)) {
        VoPrintError("Enemy: enemy %d cannot leave a form of type %d: no form for it\n", m_Id, newType);
        return;
    }
    ReleasePreviousForm();
    // Only an E01 gets a shape, so the other types take the path without a thrown body.
    CollisionShape* shape = newType == kTypeE01 ? ShapeLibrary_GetShape(kThrownBodyShape) : nullptr;
    SceneNode* placeNode = m_Placeholder != nullptr ? m_Placeholder->GetNode() : nullptr;
    // The throw rehangs the placeholder's node under a carrier beside it, so that node must exist
    // and have a parent.
    const bool thrown = shape != nullptr && placeNode != nullptr && placeNode->GetParent() != nullptr;

    FragmentRigidBody* body = nullptr;
    if (thrown) {
        KaMatrix world, moved, part, start;
        GetWorldMatrix(&world);
        const KaVector along{0.0f, 0.1f, -3.0f, 1.0f};
        KaMatrixTranslate(&moved, &world, &along);
        m_Form->GetBodyPartWorldMatrix(0, &part);
        KaMatrixMultiplyAffine(&start, &part, &moved);
        body = new FragmentRigidBody(kThrownBodyMass, shape, *reinterpret_cast<const D3DXMATRIX*>(&start),
                                     kFragmentGravityScale);
        body->SetCollisionCategories(body->GetGroup(), kThrownBodyMask);
        body->SetContactCallback(ContactCallback(&FragmentDustCallback));

        const float low = GetTuningNumber("EXPLOSION_IMPULSE_FACTOR_MIN");
        // One random factor drives both the lift below and the impulse, so a stronger blast also
        // starts higher.
        const float f = KaMathRandFloat(GetTuningNumber("EXPLOSION_IMPULSE_FACTOR_MAX") - low) + low;
        D3DXVECTOR3 position = body->GetPosition();
        // The lift is capped at one unit, however large the factor.
        position.y += std::min(f, 1.0f);
        body->SetPosition(position);
        btRigidBody* library = body->GetLibraryBody();
        KaVector v;
        GetMoveVelocity(&v);
        // The body starts with the enemy's own movement; the impulse is added to it.
        library->setLinearVelocity(btVector3(v.x, v.y, v.z));
        library->setDamping(0.0f, 0.0f);
        library->setRestitution(GetTuningNumber("ENEMY_FRAGMENTS_RESTITUTION"));
        const float mass = library->getInvMass() != 0.0f ? 1.0f / library->getInvMass() : 0.0f;
        const int32_t i = KaMathRandInt(10);
        const int32_t k = KaMathRandInt(10);
        // Multiplying by mass makes the change of speed independent of it: with f 1, k 7 and i 5
        // it is (2, 7, 0). The upward part is always 7 times f, while the sideways parts vary in
        // sign.
        const btVector3 impulse(mass * f * static_cast<float>(k - 5), 7.0f * mass * f,
                                mass * f * static_cast<float>(i - 5));
        const float a = KaMathRandFloat(6.2831855f);
        // A random point on an ellipse of 0.5 by 1.2 around the centre, turned into world axes as
        // applyImpulse expects. Pushing off centre makes the body tumble.
        const btVector3 at =
            library->getWorldTransform().getBasis() * btVector3(0.5f * std::cos(a), 0.0f, 1.2f * std::sin(a));
        library->applyImpulse(impulse, at);
    }

    EnemyForm* previous = m_Form;
    const DrawingFields drawing = RememberDrawing(previous);
    previous->OnBrokenIntoFragments();
    previous->SetEnableCollision(0);
    if (!HandOverToNewForm(newType)) {
        // Nothing else has taken the body yet, so this reference must be given up here.
        if (body != nullptr) body->Release();
        return;
    }
    EnemyForm* next = m_Form;

    if (!thrown) {
        next->Initialize();
        CopyDrawing(drawing, next, drawing.sortGroupOn != 0);
        next->OnBrokenIntoFragments();
        // The new form starts at path node 0, and the placeholder's motion is halted so that the
        // wreck stays in place.
        m_PathNode = 0;
        if (m_Placeholder != nullptr) m_Placeholder->SetMotionSpeed(0.0f);
        return;
    }

    KaMatrix identity;
    KaMatrixIdentity(&identity);
    // Uses the old path node, so it has to run before m_PathNode is set to 0 below.
    m_Placeholder->SetNodeMatrix(m_PathNode, &identity, 0);
    auto* collision = new TransformDeadFragmentCollsion(body, this, next);
    SceneNode* parent = placeNode->GetParent();
    auto* carrier = new SceneNode(parent, identity);
    carrier->Attach(collision);
    // The body now carries the placeholder, and with it the enemy's position.
    placeNode->Grab();
    parent->RemoveChild(placeNode);
    carrier->AddChild(placeNode);
    placeNode->Release();

    next->Initialize();
    // Unlike the other path, the sort group is never copied to a thrown form.
    CopyDrawing(drawing, next, false);
    next->OnBrokenIntoFragments();
    m_PathNode = 0;
    // With no path motion left, the path no longer competes with the physics body for the enemy's
    // position.
    SetPathMotion(nullptr);

    // Gives up the references from the three new calls; the objects live on through the scene
    // links made above.
    body->Release();
    collision->Release();
    carrier->Release();
}
