/*
 * Gives humanoid enemies a body in the scene: it hangs the form on the owner's placeholder, plays
 * and blends its motions, and manages attack marks, part collision bodies and hurt reactions.
 * Initialize builds the parts and bodies, then Main runs each frame from behaviour through motion
 * to node matrices. Attack marks are kept one per body part and are wired by signals to the form,
 * so they have to be unwired before they are released. Marks, part bodies and the aim target are
 * reference counted, whereas the special-weapon module and the ally shield mark are owned outright
 * and deleted.
 */
#include "enemy/enemy_form_humanoid.h"

#include <algorithm>
#include <string>

#include "app/frame_timer.h"
#include "enemy/aim_target.h"
#include "enemy/ally_shield_mark.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_type.h"
#include "enemy/special_weapon_module.h"
#include "game/game_mgr_entries.h"
#include "game/script_globals.h"
#include "objects/attack_mark/attack_mark.h"
#include "physics/rigid_body.h"
#include "player/weapon_mgr_services.h"
#include "scene/entity/motion_slot.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"


using namespace enemy;

namespace {

// Callers pass positions in this table, not node numbers, so the order matters: key 2 gives node
// 15.
constexpr int32_t kKeyNodes[kHumanoidKeyNodeCount] = {3, 9, 15, 16, 19, 20, 5, 6, 11, 12};
// By chance, ShouldPlayHurt weighs time and probability; forced once, it answers true a single
// time and then moves to never. Removing an attack mark returns to chance.
constexpr int32_t kHurtModeByChance = 0;
constexpr int32_t kHurtModeForcedOnce = 1;
constexpr int32_t kHurtModeNever = 2;
constexpr double kHurtRestFrames = 300.0;
constexpr int32_t kHighlightChannelOn = 1;
constexpr int32_t kBothPlayersFreeWeaponKind = 5;

// A type named "E01" with id 7 gives "E01_7". It is a free function because the constructor needs
// the name before the base object exists.
std::string FormEntityName(const Enemy* enemy) {
    if (enemy == nullptr) return "_0";
    const char* type = EnemyTypeName(enemy->GetTypeId());
    return std::string(type != nullptr ? type : "") + "_" + std::to_string(enemy->GetId());
}

K::UTILITY::Delegate0<void> PathChanged(EnemyForm_Humanoid* form, void (EnemyForm_Humanoid::*member)()) {
    return K::UTILITY::Delegate0<void>(form, member);
}

}  // namespace

EnemyForm_Humanoid::EnemyForm_Humanoid(Enemy* enemy)
    : EntityObj(nullptr, 0, FormEntityName(enemy).c_str()), EnemyForm(enemy) {
    m_MaxDistanceForExplodeSe = GetTuningNumber("ENEMY_MAX_DISTANCE_FOR_EXPLODE_SE");
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    // Without a placeholder node the form is not hung anywhere and keeps its creation reference.
    if (enemy != nullptr && enemy->GetPlaceholder() != nullptr && enemy->GetPlaceholder()->GetNode() != nullptr) {
        m_Node = new EntityNodeBinder(enemy->GetPlaceholder(), enemy->GetPathNodeIndex(), identity);
        m_Node->Attach(this);
        // The placeholder's node keeps the binder and the binder keeps the form.
        m_Node->Release();
        Grabable::Release();
    }
    if (enemy != nullptr) {
        enemy->GetPathSetSignal().Connect(PathChanged(this, &EnemyForm_Humanoid::OnEnemyPathChanged));
    }
    SetSpecialWeaponModule(new SpecialWeaponModule(this));
}

EnemyForm_Humanoid::~EnemyForm_Humanoid() {
    ClearAimTarget();
    for (auto& [part, body] : m_PartBodies)
        if (body != nullptr) body->Release();
    m_PartBodies.clear();
    for (auto& [part, mark] : m_AttackMarks)
        if (mark != nullptr) mark->Release();
    m_AttackMarks.clear();
    // The enemy is null here if it was destroyed first, and its signal went with it.
    if (Enemy* enemy = GetEnemy())
        enemy->GetPathSetSignal().Disconnect(PathChanged(this, &EnemyForm_Humanoid::OnEnemyPathChanged));
    delete GetSpecialWeaponModule();
    // This class creates and deletes the module; the base only stores the pointer and must not be
    // left with a stale one when its destructor runs.
    SetSpecialWeaponModule(nullptr);
    delete m_AllyShieldMark;
    m_AllyShieldMark = nullptr;
}

void EnemyForm_Humanoid::OnEnemyPathChanged() {
    Enemy* enemy = GetEnemy();
    if (m_Node == nullptr || enemy == nullptr) return;
    // The existing binder is pointed at the new placeholder rather than rebuilt, so the form and
    // the marks hung below it stay attached.
    m_Node->SetEntity(enemy->GetPlaceholder());
    m_Node->SetNodeIndex(enemy->GetPathNodeIndex());
}

// The order matters: behaviour may start a motion, the motions are advanced and blended,
// AdjustPose then corrects the blended pose, and the matrices are computed from the result. The
// module and the shield mark come last so that they work with this frame's nodes.
void EnemyForm_Humanoid::Main() {
    UpdateBehaviour();
    AdvanceMotions();
    BlendMotions();
    AdjustPose();
    UpdateNodeMatrices();
    if (SpecialWeaponModule* module = GetSpecialWeaponModule()) module->Update();
    if (m_AllyShieldMark != nullptr) m_AllyShieldMark->Tick();
}

void EnemyForm_Humanoid::Draw() {
    EntityObj::Draw();
    if (m_AllyShieldMark != nullptr) m_AllyShieldMark->Update();
}

void EnemyForm_Humanoid::PostDraw() {
    EntityObj::PostDraw();
}

void EnemyForm_Humanoid::Initialize() {
    CreateParts();
    CreateBodyPartCollisions();
}

void EnemyForm_Humanoid::Release() {
    // This takes the form out of the scene rather than dropping a reference, which is why the
    // constructor names Grabable::Release explicitly.
    RemoveFromScene();
}

void EnemyForm_Humanoid::OnBrokenIntoFragments() {
    SetState(EFS_TRANSFORM_DEAD_END);
}

void EnemyForm_Humanoid::StartMotion(KaMotion* data, int32_t blendFrames, int32_t loop) {
    // The fade has to start before slot 0 is overwritten, while the old motion is still there to
    // fade from.
    StartCrossFade(1);
    SetSlotMotion(0, data);
    MotionSlot probe;
    // A temporary slot is used just to work out the new motion's start frame; null data starts at
    // 0.
    probe.motion = data;
    SetSlotFrame(0, data != nullptr ? probe.StartFrame() : 0.0f);
    // Every start resets the speed, so SetMotionSpeed must be called after SetMotion or
    // SetMotionLoop.
    SetSlotSpeed(0, 1.0f);
    SetSlotSpeeder(0, SpeederGS::Instance());
    SetSlotWeight(0, 1.0f);
    SetSlotLoop(0, loop);
    // Zero or a negative count leaves the blend length as StartCrossFade set it.
    if (blendFrames > 0) SetBlendFrames(static_cast<float>(blendFrames));
}

void EnemyForm_Humanoid::SetMotion(KaMotion* motion, int32_t blendFrames) {
    StartMotion(motion, blendFrames, 0);
}

void EnemyForm_Humanoid::SetMotionLoop(KaMotion* motion, int32_t blendFrames) {
    StartMotion(motion, blendFrames, 1);
}

void EnemyForm_Humanoid::ResetMotion() {
    StopAllMotions();
}

void EnemyForm_Humanoid::SetMotionFrame(float frame) {
    SetSlotFrame(0, frame);
}

float EnemyForm_Humanoid::GetMotionFrame() {
    return GetBaseSlot(0).frame;
}

float EnemyForm_Humanoid::GetMaxMotionFrame() {
    return GetBaseSlot(0).EndFrame();
}

void EnemyForm_Humanoid::SetMotionSpeed(float speed) {
    SetSlotSpeed(0, speed);
}

bool EnemyForm_Humanoid::IsMotionEnd() {
    const MotionSlot& slot = GetBaseSlot(0);
    // Having no motion counts as ended, so code waiting for the end does not wait for ever.
    return slot.motion == nullptr || slot.IsFinished();
}

void EnemyForm_Humanoid::GetBodyPartWorldMatrix(int32_t bodyPart, KaMatrix* out) {
    EntityObj* entity = GetMotionEntity();
    if (entity == nullptr) {
        KaMatrixIdentity(out);
        return;
    }
    entity->GetNodeMatrix(out, GetBodyPartNode(bodyPart), 1);
}

AttackMark* EnemyForm_Humanoid::GetAttackMark(int32_t part) const {
    const auto found = m_AttackMarks.find(part);
    return found != m_AttackMarks.end() ? found->second : nullptr;
}

void EnemyForm_Humanoid::CreateAttackMark(int32_t bodyPart, const AttackMarkInfo& info, float value) {
    // A part holds one mark, so the old one is unwired and released first, even if creating the
    // new one then fails.
    RemoveAttackMark(bodyPart);
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    EntityObj* anchor = nullptr;
    int32_t anchorNode = 0;
    KaMatrix anchorMatrix;
    KaMatrixIdentity(&anchorMatrix);
    GetAttackMarkAnchor(bodyPart, &anchor, &anchorNode, &anchorMatrix);
    AttackMark* mark = NewAttackMark(info, anchor, anchorNode, anchorMatrix, value);
    if (mark == nullptr) return;
    // The map keeps the creation reference until RemoveAttackMark or the destructor releases it.
    m_AttackMarks[bodyPart] = mark;
    mark->m_PartId = bodyPart;
    ConnectAttackMark(mark);
    m_OwnerShotSignal.Connect(K::UTILITY::Delegate0<void>(mark, &AttackMark::OnOwnerShot));
    // The time-up signal is left out only when both players hold weapon kind 5; one player with it
    // is not enough.
    if (!(WeaponMgr_GetWeaponKind(0) == kBothPlayersFreeWeaponKind &&
          WeaponMgr_GetWeaponKind(1) == kBothPlayersFreeWeaponKind))
        mark->GetTimeUpSignal().Connect(K::UTILITY::Delegate0<void>(this, &EnemyForm_Humanoid::OnAttackMarkTimeUp));
    if (m_Node != nullptr) {
        auto* node = new SceneNode(m_Node, identity);
        node->Attach(mark);
        node->Release();
    }
}

AttackMark* EnemyForm_Humanoid::NewAttackMark(const AttackMarkInfo& info, EntityObj* anchor, int32_t node,
                                              const KaMatrix& matrix, float value) {
    // Types 13 to 16 inclusive get the controllable mark; 12 and 17 get the plain one.
    return info.type >= 13 && info.type <= 16 ? NewAttackMarkControllable(info, anchor, node, matrix, value)
                                              : new AttackMark(info, anchor, node, matrix, false, value);
}

void EnemyForm_Humanoid::RemoveAttackMark(int32_t bodyPart) {
    const auto found = m_AttackMarks.find(bodyPart);
    if (found == m_AttackMarks.end()) return;
    AttackMark* mark = found->second;
    m_AttackMarks.erase(found);
    if (mark != nullptr) {
        // The signal would otherwise go on calling a mark that may already be freed.
        m_OwnerShotSignal.Disconnect(K::UTILITY::Delegate0<void>(mark, &AttackMark::OnOwnerShot));
        mark->GetTimeUpSignal().Disconnect(K::UTILITY::Delegate0<void>(this, &EnemyForm_Humanoid::OnAttackMarkTimeUp));
        mark->RemoveFromScene();
        mark->Release();
    }
    // Reached only if the part had an entry; removing a mark that is not there leaves the hurt
    // mode alone.
    m_HurtMode = kHurtModeByChance;
}

bool EnemyForm_Humanoid::IsAttackMarkExist(int32_t bodyPart) {
    // Here -1 asks for a mark on any part; the other mark queries look it up as an ordinary part
    // id.
    if (bodyPart == -1) return !m_AttackMarks.empty();
    return m_AttackMarks.count(bodyPart) != 0;
}

bool EnemyForm_Humanoid::IsAttackMarkDefeated(int32_t bodyPart) {
    const AttackMark* mark = GetAttackMark(bodyPart);
    // False means either that the mark still stands or that the part has none; IsAttackMarkExist
    // tells which.
    return mark != nullptr && mark->IsDefeated();
}

bool EnemyForm_Humanoid::IsAttackMarkPlayEnded(int32_t bodyPart) {
    const AttackMark* mark = GetAttackMark(bodyPart);
    return mark != nullptr && mark->IsTimeUp();
}

void EnemyForm_Humanoid::SetAttackMarkLast(int32_t bodyPart, int32_t flag) {
    if (AttackMark* mark = GetAttackMark(bodyPart)) mark->m_LastMark = flag != 0;
}

void EnemyForm_Humanoid::GetAttackMarkAnchor(int32_t bodyPart, EntityObj** entity, int32_t* node, KaMatrix* matrix) {
    if (entity != nullptr) *entity = this;
    if (node != nullptr) *node = GetBodyPartNode(bodyPart);
    if (matrix != nullptr) KaMatrixIdentity(matrix);
}

void EnemyForm_Humanoid::ConnectAttackMark(AttackMark* mark) {
    if (mark == nullptr) return;
    const AttackMark::HitListener hit(this, &EnemyForm_Humanoid::OnAttackMarkHit);
    const AttackMark::HitListener defeated(this, &EnemyForm_Humanoid::OnAttackMarkDefeated);
    // Erasing first means that connecting the same mark twice still leaves one entry of each kind.
    mark->GetHitListeners().erase(hit);
    mark->GetDefeatedListeners().erase(defeated);
    mark->GetHitListeners().insert(hit);
    mark->GetDefeatedListeners().insert(defeated);
}

void EnemyForm_Humanoid::CreateHighlightBorder(float r, float g, float b, float a) {
    SetChannel55Pass(kHighlightChannelOn, r, g, b, a);
}

void EnemyForm_Humanoid::RemoveHighlightBorder() {
    const float* v = GetChannel55Vector();
    SetChannel55Pass(0, v[0], v[1], v[2], v[3]);
}

void EnemyForm_Humanoid::SetAimTarget(int32_t flag, AimTarget* target) {
    m_AimFlag = flag;
    // The form takes over the caller's reference; passing the held target again must not release
    // it.
    if (m_AimTarget != nullptr && m_AimTarget != target) m_AimTarget->Release();
    m_AimTarget = target;
    // Applies the new aim at once instead of waiting for the next Main.
    AdjustPose();
}

// Unlike ClearAimTarget this makes no Release, so it suits only a target whose reference is given
// up elsewhere.
void EnemyForm_Humanoid::ForgetAimTarget() {
    m_AimFlag = 0;
    m_AimTarget = nullptr;
}

void EnemyForm_Humanoid::ClearAimTarget() {
    m_AimFlag = 0;
    if (m_AimTarget != nullptr) m_AimTarget->Release();
    m_AimTarget = nullptr;
}

void EnemyForm_Humanoid::SetEnableCollision(int32_t on) {
    for (auto& [part, body] : m_PartBodies) {
        if (body == nullptr) continue;
        if (on != 0)
            body->EnableContacts(kHumanoidPartGroup, kHumanoidPartMask);
        else
            body->DisableContacts();
    }
}

void EnemyForm_Humanoid::AddPartBody(int32_t part, RigidBody* body) {
    // The form takes over the reference to the body, and adding the same body again releases
    // nothing. A null body leaves an empty entry, which the loops over this map skip.
    RigidBody*& slot = m_PartBodies[part];
    if (slot != nullptr && slot != body) slot->Release();
    slot = body;
}

void EnemyForm_Humanoid::SetAllyShieldMark(AllyShieldMark* mark) {
    // The old mark is deleted, not released, so a mark given here must come from new and have no
    // other owner.
    if (m_AllyShieldMark != mark) delete m_AllyShieldMark;
    m_AllyShieldMark = mark;
}

int32_t EnemyForm_Humanoid::GetKeyNodeIndex(int32_t i) {
    return i >= 0 && i < kHumanoidKeyNodeCount ? kKeyNodes[i] : 0;
}

bool EnemyForm_Humanoid::ShouldPlayHurt(float probability) {
    switch (m_HurtMode) {
        // A forced hurt ignores both the block time and the probability.
        case kHurtModeForcedOnce: m_HurtMode = kHurtModeNever; return true;
        case kHurtModeNever: return false;
        default: break;
    }
    const double now = GmMgr_GetGameTimeGS();
    if (now < static_cast<double>(m_HurtBlockedUntil)) return false;
    // With the last hurt at 1000, a call at 1301 always plays. At 1300 the roll decides: a
    // probability of 0.3 plays on 0.2 but not on 0.5. The time is not recorded here, so
    // MarkHurtTime must be called when the hurt is played.
    return now - m_LastHurtTime > kHurtRestFrames || probability > KaMathRandFloat(1.0f);
}

void EnemyForm_Humanoid::BlockHurtFor(float frames) {
    // A shorter block never cuts a longer one: blocked until 500, a call at 400 for 50 frames
    // keeps 500.
    m_HurtBlockedUntil = std::max(m_HurtBlockedUntil, static_cast<float>(GmMgr_GetGameTimeGS() + frames));
}

void EnemyForm_Humanoid::MarkHurtTime() {
    m_LastHurtTime = GmMgr_GetGameTimeGS();
}
