/*
 * Builds a posed robot from a fixed table of looks and keeps its motion, its pair of effects and
 * its extra parts together. SelectEntity_Create makes the model and the entity, hangs them on a
 * scene node, and only then starts the idle loop and the effects, which need that node. From then
 * on Main runs a small motion state machine, while SetHighlighted shows or hides the effects.
 * Nodes and binders are released as soon as they are attached, but the robot keeps its references
 * to effects and extra parts until its destructor.
 */
#include "game/select_entity.h"

#include <cstdio>

#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_math_types.h"
#include "scenegfx/model/ka_model.h"
#include "scenegfx/model/ka_object3d.h"
#include "vfx/plix_effect_game_calls.h"

namespace {

constexpr int32_t kSelectEntityBank = 124;
constexpr float kSelectEntityIntroBlend = 5.0f;

// Indexed by SelectEntityKind, so the rows must stay in the enumerators' order: 0 Zephyrkin, 1
// Valorin, 2 Cragwheel.
const SelectEntityLook kSelectEntityLooks[3] = {
    {5, 1, kSelectEntityBank, 9, 22, {0.1f, 0.09f, 0.22f, 1.0f}},     // Zephyrkin
    {7, 5, kSelectEntityBank, 13, 20, {0.135f, 0.194f, 0.39f, 1.0f}},  // Valorin
    {6, 3, kSelectEntityBank, 11, 19, {0.062f, 0.116f, 0.15f, 1.0f}},  // Cragwheel
};

}  // namespace

const SelectEntityLook& SelectEntity_GetLook(SelectEntityKind kind) {
    // A kind outside 0-2 gets row 0, matching the default case in SelectEntity_Create, so look and
    // class still agree.
    return kSelectEntityLooks[kind >= 0 && kind < 3 ? kind : 0];
}

float SelectEntity_GlobalNumber(const char* name, int32_t suffix) {
    char key[64];
    // The suffix is appended without a separator: "SELECT_STAGE_ORDANIX_SHIELD_X" and 4 read
    // SELECT_STAGE_ORDANIX_SHIELD_X4. The key is cut at 63 characters, so a longer name would look
    // up a different global.
    std::snprintf(key, sizeof(key), "%s%d", name, suffix);
    return GetScriptGlobalNumber(key);
}

void SelectEntity_Remove(EntityObj*& entity) {
    if (entity == nullptr) return;
    // The node goes first, while the entity is still referenced; Release may end the entity's
    // life. Clearing the caller's pointer makes a second call do nothing.
    if (SceneNode* node = entity->GetNode()) {
        node->SetDead();
        node->Detach();
    }
    entity->Release();
    entity = nullptr;
}

int32_t SelectEntity_AngleFromDegrees(float degrees) {
    // A full turn is 65536 units: 90 degrees give 16384 and -90 give -16384. Angles are not
    // wrapped, so 720 gives 131072.
    return static_cast<int32_t>(degrees * 65536.0f / 360.0f);
}

SelectEntityBase::SelectEntityBase(KaObject3D* object, const SelectEntityLook& look)
    : EntityObj(object, 1, "SelectEntityBase"),
      m_MotionBank(look.motionBank),
      m_IdleMotion(look.idleMotion),
      m_EffectNode(look.effectNode),
      m_EffectOffset(look.effectOffset) {}

SelectEntityBase::~SelectEntityBase() {
    for (PlixEffect*& effect : m_Effects) {
        PlixEffect_Release(effect);
        effect = nullptr;
    }
    for (EntityObj*& extra : m_Extras) SelectEntity_Remove(extra);
}

void SelectEntityBase::AttachEffects() {
    // One existing effect is enough to refuse the call, so a pair of which only the first could be
    // made is not completed by calling again.
    if (GetNode() == nullptr || m_Effects[0] != nullptr || m_Effects[1] != nullptr) return;
    for (int32_t side = 0; side < 2; ++side) {
        PlixEffect* effect = PlixEffect_CreateFromBank(kSelectEntityEffectData.bank, kSelectEntityEffectData.data);
        if (effect == nullptr) {
            VoPrintWarning("SelectEntity: effect %d of bank %d cannot be made; the robot's effects are left off",
                           kSelectEntityEffectData.data, kSelectEntityEffectData.bank);
            // Leaving here on the second side keeps the first effect, already stored and running.
            return;
        }
        // The second effect mirrors the first across x: an offset of 0.1 puts them at 0.1 and -0.1
        // with the same y and z.
        const KaVector place{side == 0 ? m_EffectOffset.x : -m_EffectOffset.x, m_EffectOffset.y, m_EffectOffset.z,
                             1.0f};
        auto* binder = new EntityNodeBinder(this, m_EffectNode, place, SceneNodeRotation{});
        PlixEffect_AttachToNode(effect, binder);
        binder->Release();  // the robot's node keeps it
        PlixEffect_Start(effect);
        // A new effect takes over the current highlight, so effects made on an unmarked robot
        // start hidden.
        PlixEffect_SetVisible(effect, m_Highlighted);
        m_Effects[side] = effect;
    }
}

void SelectEntityBase::StartIdleLoop() {
    PlayMotionLoop(DataMgr_GetNodeMotion(m_MotionBank, m_IdleMotion));
    // State 2 falls to the default case in Main, so the loop is started once and not again on each
    // frame. A changed m_IdleMotion, as from UseShieldPose, therefore shows only after another
    // call of this method.
    m_MotionState = 2;
}

void SelectEntityBase::Main() {
    // State 0 plays the intro, or goes straight to the idle loop when the bank has no such motion;
    // state 1 waits for the intro to end. The initial -1 matches no case, so a robot that was
    // never started plays nothing from here.
    switch (m_MotionState) {
        case 0:
            if (GetObject3D() == nullptr) break;
            if (KaMotion* intro = DataMgr_GetNodeMotion(m_MotionBank, m_IntroMotion)) {
                SetBlendFrames(kSelectEntityIntroBlend);
                PlayMotion(intro);
                m_MotionState = 1;
            } else {
                StartIdleLoop();
            }
            break;
        case 1:
            if (IsMotionFinished()) StartIdleLoop();
            break;
        default: break;
    }
    EntityObj::Main();
}

void SelectEntityBase::SetHighlighted(int32_t flag) {
    // Any non-zero flag is stored as 1, and the stored value is what AttachEffects reads for
    // effects made later.
    m_Highlighted = flag != 0 ? 1 : 0;
    for (PlixEffect* effect : m_Effects) PlixEffect_SetVisible(effect, m_Highlighted);
}

void SelectEntityBase::AttachExtra(int32_t index, int32_t bank, int32_t model, int32_t bodyNode,
                                   const KaVector& position, const SceneNodeRotation& rotation) {
    // A filled slot is refused instead of replaced, since overwriting the pointer would lose the
    // robot's reference to the earlier part.
    if (index < 0 || index > 1 || m_Extras[index] != nullptr) return;
    KaObject3D* object = DataMgr_CreateObject3D(bank, model);
    if (object == nullptr) {
        VoPrintWarning("SelectEntity: model %d of bank %d cannot be made; the part is left off", model, bank);
        return;
    }
    auto* extra = new EntityObj(object, 1, "SelectEntityBase");
    if (GetNode() != nullptr) {
        auto* node = new EntityNodeBinder(this, bodyNode, position, rotation);
        node->Attach(extra);
        node->Release();  // the parent node keeps it
    }
    m_Extras[index] = extra;  // the robot's reference
}

SelectEntityZephyrkin::SelectEntityZephyrkin(KaObject3D* object)
    : SelectEntityBase(object, SelectEntity_GetLook(SELECT_ENTITY_ZEPHYRKIN)) {}

SelectEntityCragwheel::SelectEntityCragwheel(KaObject3D* object)
    : SelectEntityBase(object, SelectEntity_GetLook(SELECT_ENTITY_CRAGWHEEL)) {}

SelectEntityValorin::SelectEntityValorin(KaObject3D* object)
    : SelectEntityBase(object, SelectEntity_GetLook(SELECT_ENTITY_VALORIN)) {}

void SelectEntityValorin::AttachShield() {
    const KaVector origin{0.0f, 0.0f, 0.0f, 1.0f};
    SceneNodeRotation turned;
    // With 65536 units to a turn, -16383 is one unit short of a quarter turn backwards (-16384).
    turned.x = -16383;
    AttachExtra(1, 7, 11, 27, origin, turned);
    // Place and rotation are read from the script globals at the moment of the call; later changes
    // to the globals do not move a shield already attached.
    const KaVector place{SelectEntity_GlobalNumber("SELECT_STAGE_ORDANIX_SHIELD_X", 4),
                         SelectEntity_GlobalNumber("SELECT_STAGE_ORDANIX_SHIELD_Y", 4),
                         SelectEntity_GlobalNumber("SELECT_STAGE_ORDANIX_SHIELD_Z", 4), 1.0f};
    SceneNodeRotation rotation;
    rotation.x = SelectEntity_AngleFromDegrees(SelectEntity_GlobalNumber("SELECT_STAGE_ORDANIX_SHIELD_ROT_X", 4));
    rotation.y = SelectEntity_AngleFromDegrees(SelectEntity_GlobalNumber("SELECT_STAGE_ORDANIX_SHIELD_ROT_Y", 4));
    rotation.z = SelectEntity_AngleFromDegrees(SelectEntity_GlobalNumber("SELECT_STAGE_ORDANIX_SHIELD_ROT_Z", 4));
    AttachExtra(0, 7, 0, 7, place, rotation);  // the shield
}

SelectEntityBase* SelectEntity_Create(SelectEntityKind kind, SceneNode* parent, const KaVector& position,
                                      const SceneNodeRotation& rotation) {
    if (parent == nullptr) return nullptr;
    const SelectEntityLook& look = SelectEntity_GetLook(kind);
    KaObject3D* object = DataMgr_CreateObject3D(look.modelBank, look.modelIndex);
    if (object == nullptr) {
        VoPrintWarning("SelectEntity: model %d of bank %d cannot be made; the robot is left off", look.modelIndex,
                       look.modelBank);
        return nullptr;
    }
    SelectEntityBase* robot = nullptr;
    switch (kind) {
        case SELECT_ENTITY_VALORIN: robot = new SelectEntityValorin(object); break;
        case SELECT_ENTITY_CRAGWHEEL: robot = new SelectEntityCragwheel(object); break;
        default: robot = new SelectEntityZephyrkin(object); break;
    }
    // The node must be attached before the calls below, because AttachEffects returns at once when
    // the robot has no node.
    auto* node = new SceneNode(parent, position, rotation);
    node->Attach(robot);
    node->Release();  // the parent node keeps it
    robot->StartIdleLoop();
    robot->AttachEffects();
    return robot;  // the caller's reference
}
