// Behaviour, attack marks, highlight, mounts and the main model's drawing switches of the
// scripts' enemies.
#include "enemy/enemy.h"
#include "enemy/enemy_form.h"
#include "enemy/enemy_mgr.h"
#include "enemy/script/enemy_script.h"
#include "enemy/script/enemy_script_targets.h"
#include "objects/attack_mark/attack_mark_info.h"
#include "scene/entity/entity_obj.h"
#include "scene/node/scene_node.h"
#include "scenegfx/model/ka_object3d.h"
#include "script/check/check_stage_script_mgr.h"

using enemy_script::Act;
using enemy_script::Ask;
using enemy_script::Check;
using enemy_script::DegreesToRotation;
using enemy_script::Target;

namespace {

// Runs `op` on the first live enemy's form.
template <typename R, typename Op>
R AskForm(int32_t id, R fallback, Op&& op) {
    // An enemy without a form answers the same fallback as a missing enemy, so the caller cannot
    // tell the two apart.
    return Ask(id, fallback, [&](Enemy& e) { return e.GetForm() != nullptr ? op(*e.GetForm()) : fallback; });
}

// Applies op to the main entity of the targeted enemies and skips an enemy that has none, so op
// can take a reference without testing it. The check argument has no default: each caller states
// how checking mode is to be treated.
template <typename Op>
void ActOnMain(int32_t id, Target target, Op&& op, Check check) {
    Act(id, target, [&](Enemy& e) {
        if (EntityObj* entity = enemy_script::MainEntity(e)) op(*entity);
    }, check);
}

// The link entries are not by enemy id: in checking mode they report nothing and stop.
EnemyMgr* LinkMgr() {
    // Null covers both checking mode and an absent manager, so one test is enough for the callers:
    // the actions then do nothing and the queries answer false.
    return CheckStageScriptMgr_IsEnabled() ? nullptr : g_EnemyMgr;
}

}  // namespace

void EnemyMgr_Attack(int32_t id, int32_t attack) {
    Act(id, Target::AllActive, [attack](Enemy& e) { e.Attack(attack); });
}

void EnemyMgr_StartFeignAttack(int32_t id) {
    Act(id, Target::AllActive, [](Enemy& e) { e.StartFeignAttack(); });
}

void EnemyMgr_StopFeignAttack(int32_t id) {
    // Target::All, where the start uses Target::AllActive, so the two requests need not reach the
    // same enemies.
    Act(id, Target::All, [](Enemy& e) { e.StopFeignAttack(); });
}

void EnemyMgr_CallProc(int32_t id, int32_t proc) {
    Act(id, Target::AllActive, [proc](Enemy& e) { e.CallProc(proc); });
}

void EnemyMgr_SetDirectPlayer(int32_t id, bool enable) {
    Act(id, Target::All, [enable](Enemy& e) { e.SetAimAtPlayer(enable ? 1 : 0); });
}

void EnemyMgr_SetDirectEnemy(int32_t id, bool enable, int32_t targetId, int32_t bodyPart) {
    // The target travels as a script id and is not looked up here; it is passed on even when
    // enable is false.
    Act(id, Target::All, [=](Enemy& e) { e.SetAimAtEnemy(enable ? 1 : 0, targetId, bodyPart); });
}

void EnemyMgr_SetEnableCollision(int32_t id, bool enable) {
    // Target::First, unlike the two aim switches above, so enemies sharing an id are not switched
    // together.
    Act(id, Target::First, [enable](Enemy& e) { e.SetEnableCollision(enable ? 1 : 0); });
}

void EnemyMgr_CreateAttackMark(int32_t id, int32_t bodyPart, int32_t type, float hp, float appearDelay,
                               float holdTime, float timeLimit, float markerTime, int32_t score, bool bind,
                               float markerValue, bool markerFlag, bool cooperation, float extra) {
    // Several arguments land in fields with other names: markerValue in gaugeHp, holdTime in
    // invulnerableTime, markerTime in radius, bind in ownCollision and markerFlag in spare. Keep
    // these pairs when changing the argument list; extra is not part of the info and goes along
    // separately.
    AttackMarkInfo info;
    info.type = type;
    info.move = 0;
    info.hp = hp;
    info.gaugeHp = markerValue;
    info.appearDelay = appearDelay;
    info.invulnerableTime = holdTime;
    info.timeLimit = timeLimit;
    info.radius = markerTime;
    info.score = score;
    info.ownCollision = bind ? 1 : 0;
    info.spare = markerFlag ? 1 : 0;
    info.cooperation = cooperation ? 1 : 0;
    // info is a local captured by reference, so this relies on Act running the callback before it
    // returns.
    Act(id, Target::FirstActive, [&](Enemy& e) { e.CreateAttackMark(bodyPart, info, extra); });
}

void EnemyMgr_RemoveAttackMark(int32_t id, int32_t bodyPart) {
    Act(id, Target::First, [bodyPart](Enemy& e) {
        // The default bodyPart of -1 is handed to the form unchanged; this entry gives it no
        // meaning of its own.
        if (EnemyForm* form = e.GetForm()) form->RemoveAttackMark(bodyPart);
    });
}

bool EnemyMgr_IsAttackMarkExist(int32_t id, int32_t bodyPart) {
    return AskForm(id, false, [bodyPart](EnemyForm& f) { return f.IsAttackMarkExist(bodyPart); });
}

bool EnemyMgr_IsAttackMarkDefeated(int32_t id, int32_t bodyPart) {
    // False also comes back when the enemy or its form is gone, so a script that waits for true
    // must allow for the enemy disappearing first.
    return AskForm(id, false, [bodyPart](EnemyForm& f) { return f.IsAttackMarkDefeated(bodyPart); });
}

bool EnemyMgr_IsAttackMarkPlayEnded(int32_t id, int32_t bodyPart) {
    return AskForm(id, false, [bodyPart](EnemyForm& f) { return f.IsAttackMarkPlayEnded(bodyPart); });
}

void EnemyMgr_SetAttackMarkLast(int32_t id, int32_t bodyPart, bool last) {
    Act(id, Target::First, [=](Enemy& e) {
        if (EnemyForm* form = e.GetForm()) form->SetAttackMarkLast(bodyPart, last ? 1 : 0);
    });
}

void EnemyMgr_CreateAttackMarkLink(int32_t linkId, int32_t enemyId, int32_t type, int32_t movement, float hp,
                                   float appearDelay, float timeLimit, float markerTime, int32_t score, bool bind,
                                   float markerValue, float extra) {
    // The check comes before the manager test, so checking mode sees the request even when no
    // manager exists. It is made under the enemy id, since a link id names no enemy.
    if (enemy_script::CheckedOut(enemyId, Check::Report) || g_EnemyMgr == nullptr) return;
    AttackMarkInfo info;
    info.type = type;
    info.move = movement;
    info.hp = hp;
    info.gaugeHp = markerValue;
    info.appearDelay = appearDelay;
    // A link mark takes no hold time, marker flag or cooperation from the script, so these fields
    // are fixed at zero; the movement, fixed for an enemy's own mark, is the script's choice here.
    info.invulnerableTime = 0.0f;
    info.timeLimit = timeLimit;
    info.radius = markerTime;
    info.score = score;
    info.ownCollision = bind ? 1 : 0;
    info.spare = 0;
    info.cooperation = 0;
    // The signed link id is reinterpreted as unsigned, so -1 becomes 4294967295. The other link
    // entries use the same cast, which keeps one script id pointing at one mark.
    g_EnemyMgr->CreateLinkMark(static_cast<uint32_t>(linkId), enemyId, info, extra);
}

void EnemyMgr_AddAttackMarkLinkPoint(int32_t linkId, int32_t enemyId, int32_t bodyPart, float x, float y, float z,
                                     bool flag) {
    if (enemy_script::CheckedOut(enemyId, Check::Report) || g_EnemyMgr == nullptr) return;
    g_EnemyMgr->AddLinkMarkPoint(static_cast<uint32_t>(linkId), enemyId, bodyPart, x, y, z, flag ? 1 : 0);
}

void EnemyMgr_RemoveAttackMarkLink(int32_t linkId) {
    if (EnemyMgr* mgr = LinkMgr()) mgr->RemoveLinkMark(static_cast<uint32_t>(linkId));
}

bool EnemyMgr_IsAttackMarkLinkExist(int32_t linkId) {
    EnemyMgr* mgr = LinkMgr();
    return mgr != nullptr && mgr->IsLinkMarkExist(static_cast<uint32_t>(linkId));
}

bool EnemyMgr_IsAttackMarkLinkDefeated(int32_t linkId) {
    EnemyMgr* mgr = LinkMgr();
    return mgr != nullptr && mgr->IsLinkMarkDefeated(static_cast<uint32_t>(linkId));
}

bool EnemyMgr_IsAttackMarkLinkPlayEnded(int32_t linkId) {
    EnemyMgr* mgr = LinkMgr();
    // For link marks "play ended" is answered by the manager's time-up query, whereas an enemy's
    // own mark has a query of the same name on its form.
    return mgr != nullptr && mgr->IsLinkMarkTimeUp(static_cast<uint32_t>(linkId));
}

void EnemyMgr_SetAttackMarkLinkLast(int32_t linkId, bool last) {
    if (EnemyMgr* mgr = LinkMgr()) mgr->SetLinkMarkLast(static_cast<uint32_t>(linkId), last);
}

void EnemyMgr_CreateHighlightBorder(int32_t id, float a, float b, float c, float d) {
    Act(id, Target::First, [=](Enemy& e) {
        if (EnemyForm* form = e.GetForm()) form->CreateHighlightBorder(a, b, c, d);
    });
}

void EnemyMgr_RemoveHighlightBorder(int32_t id) {
    Act(id, Target::First, [](Enemy& e) {
        if (EnemyForm* form = e.GetForm()) form->RemoveHighlightBorder();
    });
}

bool EnemyMgr_IsHighLightFinished(int32_t id) {
    // Asks the enemy itself, not its form as the create and remove entries do, so no form test is
    // made here.
    return Ask(id, false, [](Enemy& e) { return e.IsHighLightFinished(); });
}

int32_t EnemyMgr_MountPFB(int32_t id, int32_t bank, int32_t effect, int32_t bodyPart, float x, float y, float z,
                          float rx, float ry, float rz, float scale, bool realTime, float value, int32_t sortGroup,
                          int32_t mode, bool eye) {
    // Checking mode is settled before any enemy is looked up, which is why Ask below gets
    // Check::None. The checker is given only the enemy id and the bank, and its index takes the
    // place of the mount id.
    if (CheckStageScriptMgr_IsEnabled()) return CheckStageScriptMgr_AddEquipment(id, bank);
    // Script angles are in degrees, so they are converted once, before the callback that captures
    // them.
    const SceneNodeRotation angles = DegreesToRotation(rx, ry, rz);
    return Ask(id, -1, [&](Enemy& e) {
        return e.MountEffect(bank, effect, bodyPart, x, y, z, angles, scale, realTime ? 1 : 0, value, sortGroup, mode,
                             eye ? 1 : 0);
    }, Check::None);
}

int32_t EnemyMgr_MountLIT(int32_t id, int32_t light, int32_t bodyPart, float x, float y, float z, float rx, float ry,
                          float rz) {
    const SceneNodeRotation angles = DegreesToRotation(rx, ry, rz);
    // Unlike the effect and model mounts, this one registers no equipment with the checker and
    // goes straight to Ask.
    return Ask(id, -1, [&](Enemy& e) { return e.MountLight(light, bodyPart, x, y, z, angles); }, Check::None);
}

int32_t EnemyMgr_MountMDL(int32_t id, int32_t bank, int32_t model, int32_t bodyPart, float x, float y, float z,
                          float rx, float ry, float rz, float sx, float sy, float sz) {
    if (CheckStageScriptMgr_IsEnabled()) return CheckStageScriptMgr_AddEquipment(id, bank);
    const SceneNodeRotation angles = DegreesToRotation(rx, ry, rz);
    return Ask(id, -1, [&](Enemy& e) {
        // The three scales travel as one vector, with w filled in as 1.
        return e.MountModel(bank, model, bodyPart, x, y, z, angles, KaVector{sx, sy, sz, 1.0f});
    }, Check::None);
}

void EnemyMgr_Unmount(int32_t id, int32_t mountId) {
    if (CheckStageScriptMgr_IsEnabled()) {
        // In checking mode the id a script got from an effect or model mount is the checker's own
        // index, so it goes back to the checker and not to an enemy.
        CheckStageScriptMgr_RemoveEquipment(id, mountId);
        return;
    }
    Act(id, Target::All, [mountId](Enemy& e) { e.Unmount(mountId); }, Check::None);
}

void EnemyMgr_UnmountNotKill(int32_t id, int32_t mountId) {
    if (CheckStageScriptMgr_IsEnabled()) {
        // The checker is told the same as for a plain unmount; the two entries differ only in the
        // call made on the enemy.
        CheckStageScriptMgr_RemoveEquipment(id, mountId);
        return;
    }
    Act(id, Target::All, [mountId](Enemy& e) { e.UnmountNotKill(mountId); }, Check::None);
}

void EnemyMgr_SetEnableDraw(int32_t id, bool enable) {
    Act(id, Target::First, [enable](Enemy& e) { e.SetEnableDraw(enable ? 1 : 0); });
}

void EnemyMgr_SetBodyPartEnableDraw(int32_t id, int32_t node, bool enable) {
    ActOnMain(id, Target::First, [=](EntityObj& entity) {
        // The entity may have no model object, in which case the request is dropped. The node
        // number is passed on unchecked, leaving the range test to the model.
        if (KaObject3D* object = entity.GetObject3D()) object->SetNodeFlag4(node, enable ? 1 : 0);
    }, Check::None);
}

void EnemyMgr_SetEnableCastShadowOnBackground(int32_t id, bool enable) {
    // Background shadows belong to list 1 and character shadows, in the next entry, to list 0;
    // swapping the two calls would exchange the switches.
    ActOnMain(id, Target::First, [enable](EntityObj& entity) { entity.SetCastShadowList1(enable ? 1 : 0); },
              Check::None);
}

void EnemyMgr_SetEnableCastShadowOnCharacter(int32_t id, bool enable) {
    ActOnMain(id, Target::First, [enable](EntityObj& entity) { entity.SetCastShadowList0(enable ? 1 : 0); },
              Check::None);
}

void EnemyMgr_ReflectSet(int32_t id, bool enable) {
    // Reflection is drawing channel 0 and refraction, below, is channel 1.
    ActOnMain(id, Target::First, [enable](EntityObj& entity) { entity.SetDrawInChannel0(enable ? 1 : 0); },
              Check::None);
}

void EnemyMgr_RefractSet(int32_t id, bool enable) {
    ActOnMain(id, Target::First, [enable](EntityObj& entity) { entity.SetDrawInChannel1(enable ? 1 : 0); },
              Check::None);
}

void EnemyMgr_SetEnableMaterialGlare(int32_t id, bool enable) {
    // The glare and added-colour entries use Target::All and Check::ReportAndAct, while the
    // drawing switches above use Target::First and Check::None.
    Act(id, Target::All, [enable](Enemy& e) { e.EnableMaterialGlare(enable); }, Check::ReportAndAct);
}

void EnemyMgr_SetEnableRGBAddForMaterialGlare(int32_t id, bool enable) {
    Act(id, Target::All, [enable](Enemy& e) { e.EnableRGBAddForMaterialGlare(enable); }, Check::ReportAndAct);
}

void EnemyMgr_SetRGBAddColor(int32_t id, float r, float g, float b) {
    Act(id, Target::All, [=](Enemy& e) { e.SetRGBAddColor(r, g, b); }, Check::ReportAndAct);
}

void EnemyMgr_SetMaterialOffset(int32_t id, float a, float b, float c) {
    // What is set is the main entity's colour: a, b and c go to SetColor in that order. With
    // Check::Report, checking mode reports the request instead of carrying it out.
    ActOnMain(id, Target::All, [=](EntityObj& entity) { entity.SetColor(a, b, c); }, Check::Report);
}

void EnemyMgr_SetSortGroup(int32_t id, int32_t group) {
    // Goes through the enemy and not through ActOnMain, so a missing main entity is not filtered
    // out here.
    Act(id, Target::First, [group](Enemy& e) { e.SetSortGroup(group); }, Check::None);
}
