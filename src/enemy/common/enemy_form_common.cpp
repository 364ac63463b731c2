/*
 * Builds a script-chosen model as an enemy form, hangs it on the enemy's placeholder, plays
 * motions on its slot 0 and manages its attack marks. The marks live in a map keyed by body part,
 * which holds one reference to each, while a scene node under the form holds another. Creating,
 * removing, querying and wave damage all go through that map. Blast waves can hurt the enemy, its
 * marks or both, depending on two flags of the enemy. The last two methods turn a point in a model
 * node's frame into world space.
 */
#include "enemy/common/enemy_form_common.h"

#include <new>
#include <string>
#include <vector>

#include "app/frame_timer.h"
#include "enemy/enemy_form_factory.h"
#include "enemy/enemy_form_model.h"
#include "enemy/special_weapon_module.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "objects/attack_mark/attack_mark.h"
#include "player/enemy_hit_services.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/model/ka_model.h"
#include "script/constants/script_ex_param.h"

namespace {

// Runs while the base classes are still being built, so it is a free function that needs nothing
// of the form. Two extra parameters are required because both 1 and 2 are read; a null result
// falls back to model 0 of bank 0.
KaObject3D* ChooseCommonModel(const Enemy* enemy) {
    KaObject3D* model = nullptr;
    if (GetScriptExParamNum() > 1)
        model = CreateEnemyModel(enemy, "EnemyForm_COMMON", GetScriptExParam(1), GetScriptExParam(2));
    return model != nullptr ? model : DataMgr_CreateObject3D(0, 0);
}

std::string CommonEntityName(const Enemy* enemy) {
    return "COMMON_" + std::to_string(enemy != nullptr ? enemy->GetId() : 0);
}

}  // namespace

EnemyForm* EnemyForm_COMMON_Create(Enemy* owner) {
    return new EnemyForm_COMMON(owner);
}

void EnemyForm_COMMON_Register() {
    EnemyFormFactory::GetInstance()->Register(ENEMY_FORM_TYPE_COMMON, &EnemyForm_COMMON_Create);
}

EnemyForm_COMMON::EnemyForm_COMMON(Enemy* enemy)
    : EntityObj(ChooseCommonModel(enemy), 1, CommonEntityName(enemy).c_str()), EnemyForm(enemy) {
    EntityObj* placeholder = enemy != nullptr ? enemy->GetPlaceholder() : nullptr;
    // Without a placeholder node the form is not attached and its creator's reference is kept.
    if (placeholder != nullptr && placeholder->GetNode() != nullptr) {
        KaMatrix identity;
        KaMatrixIdentity(&identity);
        auto* binder = new EntityNodeBinder(placeholder, enemy->GetPathNodeIndex(), identity);
        binder->Attach(this);
        // The placeholder's node keeps the binder and the binder keeps the form.
        binder->Release();
        // Written in full because this class's own Release takes the form out of the scene instead
        // of dropping a reference.
        Grabable::Release();
    }
    SetSpecialWeaponModule(new SpecialWeaponModule(this));
}

// Gives back the map's references to the marks. The module pointer is cleared after the delete so
// that the base class is not left with a dangling one.
EnemyForm_COMMON::~EnemyForm_COMMON() {
    for (auto& [part, mark] : m_AttackMarks)
        if (mark != nullptr) mark->Release();
    m_AttackMarks.clear();
    delete GetSpecialWeaponModule();
    SetSpecialWeaponModule(nullptr);
}

// A null motion starts at frame 0. With blendFrames at 0 or below, the blend length is left as
// StartCrossFade set it.
void EnemyForm_COMMON::SetMotion(KaMotion* motion, int32_t blendFrames) {
    StartCrossFade(1);
    SetSlotMotion(0, motion);
    SetSlotFrame(0, motion != nullptr ? motion->GetStartFrame() : 0.0f);
    SetSlotSpeed(0, 1.0f);
    SetSlotSpeeder(0, SpeederGS::Instance());
    SetSlotWeight(0, 1.0f);
    SetSlotLoop(0, 0);
    if (blendFrames > 0) SetBlendFrames(static_cast<float>(blendFrames));
}

void EnemyForm_COMMON::SetMotionLoop(KaMotion* motion, int32_t blendFrames) {
    SetMotion(motion, blendFrames);
    // Has to follow SetMotion, which switches looping off.
    SetSlotLoop(0, 1);
}

void EnemyForm_COMMON::GetBodyPartOffsetMatrix(KaMatrix* out, int32_t /*bodyPart*/) {
    KaMatrixIdentity(out);
}

// Parts from 0x10000 to 0x1FFFF carry the node number in their offset: 0x10005 is node 5. Any
// other part, such as 439, falls to node 0.
int32_t EnemyForm_COMMON::GetBodyPartNode(int32_t bodyPart) {
    return bodyPart >= kCommonBodyPartNodeFirst && bodyPart <= kCommonBodyPartNodeLast
               ? bodyPart - kCommonBodyPartNodeFirst
               : 0;
}

void EnemyForm_COMMON::GetBodyPartWorldMatrix(int32_t bodyPart, KaMatrix* out) {
    GetNodeMatrix(out, GetBodyPartNode(bodyPart), 1);
}

AttackMark* EnemyForm_COMMON::GetAttackMark(int32_t bodyPart) const {
    const auto found = m_AttackMarks.find(bodyPart);
    return found != m_AttackMarks.end() ? found->second : nullptr;
}

// Replaces any mark the part already has. If the new one cannot be made, the part ends up with
// none, since the old one is removed first.
void EnemyForm_COMMON::CreateAttackMark(int32_t bodyPart, const AttackMarkInfo& info, float value) {
    RemoveAttackMark(bodyPart);
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    EntityObj* anchor = nullptr;
    int32_t anchorNode = 0;
    KaMatrix anchorMatrix = identity;
    GetAttackMarkAnchor(bodyPart, &anchor, &anchorNode, &anchorMatrix);
    AttackMark* mark = IsControllableAttackMarkType(info.type)
                           ? NewAttackMarkControllable(info, anchor, anchorNode, anchorMatrix, value)
                           : new (std::nothrow)
                                 AttackMark(info, anchor, anchorNode, anchorMatrix, info.spare != 0, value);
    if (mark == nullptr) return;
    // The map keeps the creator's reference, which is why only the node is released below.
    // RemoveAttackMark or the destructor gives it back.
    m_AttackMarks[bodyPart] = mark;
    mark->m_PartId = bodyPart;
    if (GetNode() != nullptr) {
        auto* node = new SceneNode(GetNode(), identity);
        node->Attach(mark);
        node->Release();
    }
}

void EnemyForm_COMMON::RemoveAttackMark(int32_t bodyPart) {
    const auto found = m_AttackMarks.find(bodyPart);
    if (found == m_AttackMarks.end()) return;
    AttackMark* mark = found->second;
    // The pointer is copied before the erase, which invalidates the iterator. The entry goes
    // before the mark is released, so no lookup can return a mark on its way out.
    m_AttackMarks.erase(found);
    if (mark == nullptr) return;
    mark->RemoveFromScene();
    mark->Release();
}

// False also means that the part has no mark; IsAttackMarkExist tells the two cases apart.
bool EnemyForm_COMMON::IsAttackMarkDefeated(int32_t bodyPart) {
    const AttackMark* mark = GetAttackMark(bodyPart);
    return mark != nullptr && mark->IsDefeated();
}

bool EnemyForm_COMMON::IsAttackMarkPlayEnded(int32_t bodyPart) {
    const AttackMark* mark = GetAttackMark(bodyPart);
    return mark != nullptr && mark->IsTimeUp();
}

void EnemyForm_COMMON::SetAttackMarkLast(int32_t bodyPart, int32_t flag) {
    if (AttackMark* mark = GetAttackMark(bodyPart)) mark->m_LastMark = flag != 0;
}

// Each output may be null and is then skipped. The default anchor is node 0 of this form with no
// offset.
void EnemyForm_COMMON::GetAttackMarkAnchor(int32_t bodyPart, EntityObj** entity, int32_t* node,
                                           KaMatrix* matrix) {
    if (entity != nullptr) *entity = this;
    if (node != nullptr) *node = 0;
    if (matrix == nullptr) return;
    KaMatrixIdentity(matrix);
    // The mothership's two door marks sit on the door, far from the model's origin.
    if (bodyPart == BODY_PART_MOTHERSHIP_DOOR_ATTACK_MARK_1) {
        // Elements 12 to 14 are the matrix's translation, so only the position changes.
        matrix->m[12] = 407.6f, matrix->m[13] = 252.0f, matrix->m[14] = -96.0f;
    } else if (bodyPart == BODY_PART_MOTHERSHIP_DOOR_ATTACK_MARK_2) {
        matrix->m[12] = 410.05f, matrix->m[13] = 234.47f, matrix->m[14] = -98.38f;
    }
}

void EnemyForm_COMMON::CreateHighlightBorder(float r, float g, float b, float a) {
    SetChannel55Pass(1, r, g, b, a);
}

// Switches the pass off but hands back the current vector, so the border's colour values are kept.
void EnemyForm_COMMON::RemoveHighlightBorder() {
    const float* v = GetChannel55Vector();
    SetChannel55Pass(0, v[0], v[1], v[2], v[3]);
}

// The two damage flags are independent: the first sends the wave to the base reaction, the second
// lets it reach the marks.
void EnemyForm_COMMON::OnExplosionWaveHit(int32_t player, float dirX, float dirY, float dirZ, int32_t kind,
                                          float damage, float energy, int32_t waveId, int32_t reaction) {
    Enemy* owner = GetEnemy();
    if (owner == nullptr) return;
    if (owner->GetBodyPartWaveDamage() != 0)
        EnemyForm::OnExplosionWaveHit(player, dirX, dirY, dirZ, kind, damage, energy, waveId, reaction);
    if (owner->GetAttackMarkWaveDamage() == 0) return;
    // With both flags set the base reaction has recorded this wave already, so the marks take
    // nothing from it.
    const float direction[3] = {dirX, dirY, dirZ};
    // Refuses a wave that is already recorded, so one wave cannot hurt the marks twice.
    if (!owner->RegisterExplosionHit(direction, kind, energy, waveId)) return;
    if (owner->GetHitPoints() <= 0.0f) return;
    bool defeated = false;
    for (auto& [part, mark] : m_AttackMarks) {
        if (mark == nullptr) continue;
        // The percentage is read from the script's tuning value for every mark, and no mark is
        // removed here, so the loop's iterator stays valid.
        mark->ApplyDamagePercent(GetTuningNumber("ENEMY_COMMON_HIT_BY_ENERGY_WAVE_PERCENT"));
        if (mark->IsDefeated()) defeated = true;
    }
    // Comes after the loop so that it runs at most once per wave, however many marks are defeated.
    if (defeated) ShockWave_SetAvailable(1);
}

// The identity is static because a reference is returned; a local matrix would be gone by the time
// the caller reads it.
const KaMatrix& EnemyForm_COMMON::EntityNodeWorld() const {
    static const KaMatrix identity = [] {
        KaMatrix m;
        KaMatrixIdentity(&m);
        return m;
    }();
    return GetNode() != nullptr ? GetNode()->GetWorldMatrix() : identity;
}

// The offset is multiplied first so that the node's pose turns and scales it, and the entity's
// world matrix comes last. With no rotation, a node at (10, 0, 0) and the entity at (0, 5, 0), the
// point (1, 2, 3) becomes (11, 7, 3).
KaVector EnemyForm_COMMON::PointInNodeFrame(int32_t node, float x, float y, float z) const {
    KaMatrix posed, offset, inModel, world;
    GetNodeMatrix(&posed, node, 1);
    KaMatrixIdentity(&offset);
    offset.m[12] = x, offset.m[13] = y, offset.m[14] = z;
    KaMatrixMultiplyAffine(&inModel, &offset, &posed);
    const KaMatrix& nodeWorld = EntityNodeWorld();
    KaMatrixMultiplyAffine(&world, &inModel, &nodeWorld);
    return KaVector{world.m[12], world.m[13], world.m[14], 1.0f};
}
