/*
 * Gives named robot forms their shared helpers for part positions, camera shake, mark damage, hurt
 * timings, the HP gauge and part collision bodies. Tuning comes from script globals whose names
 * the caller supplies whole or as a prefix, so one helper serves several forms.
 * NamedShakeCameraAtPart chains the position and shake builders before it calls the camera. Hurt
 * timings are fetched by running a statement that writes a global and then reading that global
 * back. NamedBossGauge is the one object with state: it holds its gauge from Create to Destroy.
 */
#include "enemy/named/named_robot_kit.h"

#include <cmath>
#include <limits>
#include <string>

#include "enemy/enemy.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_rigid_body.h"
#include "framework/base/vo_debug.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "objects/attack_mark/attack_mark.h"
#include "physics/collision_shape.h"
#include "player/enemy_hit_services.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "sound/sound_mgr.h"
#include "ui/hud/ui_hp_gauge.h"

namespace {

constexpr float kNamedShakeNearDistance = 10.0f;
constexpr float kNamedShakeFarDistance = 12.0f;
constexpr int32_t kNamedShakeParameter = 512;
constexpr int32_t kNamedShakeKind = 6;
constexpr int32_t kNamedFirstBodyHitSound = 0x40001;
constexpr int32_t kNamedBodyHitSoundCount = 10;
constexpr float kNamedBodyHitVolume = 1.3f;

// A null prefix counts as empty and leaves the bare suffix as the key; the suffix itself must not
// be null.
std::string NamedKey(const char* prefix, const char* suffix) {
    return std::string(prefix != nullptr ? prefix : "") + suffix;
}

// Runs a generated statement that assigns `result`, cleared first so a failing chunk reads nil.
void RunNamedAssignment(const char* result, const char (&statement)[SCRIPT_STATEMENT_SIZE]) {
    SetScriptGlobalNil(result);
    RunScriptString(statement);
}

}  // namespace

NamedCameraShake BuildNamedCameraShake(const char* prefix, float distance, NamedShakeRule rule) {
    NamedCameraShake shake;
    const float rate = GetScriptGlobalNumber(NamedKey(prefix, "_CAM_SHAKE_RATE").c_str());
    shake.vector.x = static_cast<float>(GetScriptGlobalInt(NamedKey(prefix, "_CAM_SHAKE_FREQUENCY").c_str())) * rate;
    shake.vector.y = GetScriptGlobalNumber(NamedKey(prefix, "_CAM_SHAKE_AMPLITUDE").c_str()) * rate;
    shake.vector.z = GetScriptGlobalNumber(NamedKey(prefix, "_CAM_SHAKE_ATTENUATION").c_str()) * rate;
    shake.vector.w = 1.0f;
    shake.frames = GetScriptGlobalNumber(NamedKey(prefix, "_CAM_SHAKE_FRAME").c_str());
    // Both limits are strict, so a part exactly 10 or 12 units away keeps the full shake. An
    // infinite distance is quartered under QuarterWhenFar and left whole under HalfWhenNear. The
    // frame count is touched by neither the rate nor this scale.
    float scale = 1.0f;
    if (rule == NamedShakeRule::HalfWhenNear && distance < kNamedShakeNearDistance) scale = 0.5f;
    if (rule == NamedShakeRule::QuarterWhenFar && distance > kNamedShakeFarDistance) scale = 0.25f;
    shake.vector.x *= scale;
    shake.vector.y *= scale;
    shake.vector.z *= scale;
    return shake;
}

KaVector NamedPartWorldPosition(EnemyForm_Humanoid* form, int32_t part) {
    KaMatrix node, offset, inModel, placed;
    form->GetBodyPartWorldMatrix(part, &node);
    form->GetBodyPartOffsetMatrix(&offset, part);
    // The order matters: the offset applies in the node's space, then the node's pose, then the
    // form's world matrix. The position is read from elements 12 to 14 of the product.
    KaMatrixMultiplyAffine(&inModel, &offset, &node);
    if (const SceneNode* formNode = form->GetFormNode()) {
        KaMatrixMultiplyAffine(&placed, &inModel, &formNode->GetWorldMatrix());
    } else {
        placed = inModel;
    }
    return KaVector{placed.m[12], placed.m[13], placed.m[14], 1.0f};
}

KaVector NamedMuzzlePoint(const EnemyForm_Humanoid* form, int32_t node, const KaVector& offset) {
    KaMatrix muzzle, posed, onNode, placed;
    KaMatrixIdentity(&muzzle);
    // Making the offset a matrix of its own lets the node's pose turn it, so the point follows the
    // node's rotation as well as its position.
    KaMatrixSetTranslation(&muzzle, &offset);
    form->GetNodeMatrix(&posed, node, 1);
    KaMatrixMultiplyAffine(&onNode, &muzzle, &posed);
    if (const SceneNode* formNode = form->GetFormNode()) {
        KaMatrixMultiplyAffine(&placed, &onNode, &formNode->GetWorldMatrix());
    } else {
        placed = onNode;
    }
    return KaVector{placed.m[12], placed.m[13], placed.m[14], 1.0f};
}

void NamedShakeCameraAtPart(EnemyForm_Humanoid* form, int32_t part, const char* prefix, NamedShakeRule rule) {
    if (form == nullptr) return;
    const KaVector at = NamedPartWorldPosition(form, part);
    KaVector eye{0.0f, 0.0f, 0.0f, 1.0f};
    // Stays infinite when the camera gives no position, so the shake still runs, scaled as for a
    // very distant part.
    float distance = std::numeric_limits<float>::infinity();
    if (CamCtrlMgr_GetCameraPos(&eye) != 0) {
        const float dx = at.x - eye.x, dy = at.y - eye.y, dz = at.z - eye.z;
        distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    const NamedCameraShake shake = BuildNamedCameraShake(prefix, distance, rule);
    CamCtrlMgr_SetShake(&shake.vector, shake.frames, kNamedShakeParameter, kNamedShakeKind, 0.0f);
}

bool FormatAttackMarkDefeatedStatement(char (&out)[SCRIPT_STATEMENT_SIZE], const char* scriptName, int32_t part) {
    // The name becomes part of script source, so anything but an identifier is refused before
    // formatting.
    if (scriptName == nullptr || !ScriptStatement_IsIdentifier(scriptName)) {
        out[0] = '\0';
        return false;
    }
    if (!ScriptStatement_Format(out, "%s_OnAttackMarkDefeated(%d)", scriptName, part)) {
        out[0] = '\0';
        return false;
    }
    return true;
}

bool RunAttackMarkDefeatedCallback(const char* scriptName, int32_t part) {
    if (scriptName == nullptr) return false;
    const std::string global = NamedKey(scriptName, "_OnAttackMarkDefeated");
    // Testing the global first keeps a script without this callback from calling nil.
    if (IsScriptGlobalNil(global.c_str())) return false;
    char statement[SCRIPT_STATEMENT_SIZE];
    if (!FormatAttackMarkDefeatedStatement(statement, scriptName, part)) return false;
    // The true that follows says the statement was handed to the script, not that the callback
    // succeeded.
    RunScriptString(statement);
    return true;
}

void PlayNamedBodyHitSound() {
    SoundMgr_PlaySE(kNamedFirstBodyHitSound + KaMathRandInt(kNamedBodyHitSoundCount), kNamedBodyHitVolume);
}

bool ApplyExplosionWaveToMarks(EnemyForm_Humanoid* form, const char* percentKey, const float direction[3],
                               int32_t kind, float energy, int32_t waveId, int32_t reaction) {
    Enemy* enemy = form != nullptr ? form->GetEnemy() : nullptr;
    if (enemy == nullptr) return false;
    // Registration comes before the HP test, so a wave reaching an enemy without HP is still
    // registered although the function returns false.
    if (!enemy->RegisterExplosionHit(direction, kind, energy, waveId)) return false;
    if (enemy->GetHitPoints() <= 0.0f) return false;
    form->SetWaveReaction(reaction);
    // Gathered over the whole loop so that the shock wave is opened once, however many marks are
    // defeated. A mark that was already defeated counts too, since the state is read after the
    // damage and not compared with before.
    bool defeated = false;
    for (const auto& [part, mark] : form->GetAttackMarks()) {
        if (mark == nullptr) continue;
        mark->ApplyDamagePercent(GetScriptGlobalNumber(percentKey));
        if (mark->IsDefeated()) defeated = true;
    }
    if (defeated) ShockWave_SetAvailable(1);
    return true;
}

float GetNamedHurtMotionParam(const char* table, int32_t code, int32_t k) {
    if (table == nullptr || !ScriptStatement_IsIdentifier(table) || IsScriptGlobalNil(table)) return 0.0f;
    // Code 41 gives act 4, round 1. Code 70 gives act 7 and, as its last digit is 0, round 1 as
    // well.
    const int32_t act = code / 10;
    const int32_t round = code % 10 != 0 ? code % 10 : 1;
    char statement[SCRIPT_STATEMENT_SIZE];
    // The levels are probed one at a time because indexing a nil value is a script error:
    // table[act] must be known to exist before table[act][round] is tried.
    if (!ScriptStatement_Format(statement, "CHECK_ACT_EXIST = (%s[%d] ~= nil)", table, act)) return 0.0f;
    RunNamedAssignment("CHECK_ACT_EXIST", statement);
    if (!GetScriptGlobalBool("CHECK_ACT_EXIST")) return 0.0f;
    if (!ScriptStatement_Format(statement, "CHECK_ROUND_EXIST = (%s[%d][%d] ~= nil)", table, act, round)) return 0.0f;
    RunNamedAssignment("CHECK_ROUND_EXIST", statement);
    if (!GetScriptGlobalBool("CHECK_ROUND_EXIST")) return 0.0f;
    char result[SCRIPT_STATEMENT_SIZE];
    // The result global is named after the table, so reads of different tables do not share one.
    if (!ScriptStatement_Format(result, "%s_RETURN_VALUE", table)) return 0.0f;
    if (!ScriptStatement_Format(statement, "%s = %s[%d][%d][%d]", result, table, act, round, k)) return 0.0f;
    RunNamedAssignment(result, statement);
    const float value = GetScriptGlobalNumber(result);
    if (!std::isfinite(value)) {
        VoPrintf("[Enemy]%s[%d][%d][%d] is not a finite number; 0 is used\n", table, act, round, k);
        return 0.0f;
    }
    return value;
}

uint32_t NamedGaugeValue(float hp, float maxHp) {
    constexpr double kLargest = static_cast<double>(std::numeric_limits<uint32_t>::max());
    double cap = std::trunc(static_cast<double>(maxHp));
    // Written as a negated comparison so that NaN also becomes 0; a plain cap <= 0.0 would let it
    // through.
    if (!(cap > 0.0)) cap = 0.0;
    // Bounding the cap by the largest uint32_t keeps the final cast defined. With a maximum of
    // 100.5 the cap is 100, so an HP of 49.9 gives 49 and one of 150 gives 100.
    if (cap > kLargest) cap = kLargest;
    double value = std::trunc(static_cast<double>(hp));
    if (!(value > 0.0)) value = 0.0;
    if (value > cap) value = cap;
    return static_cast<uint32_t>(value);
}

void NamedBossGauge::Create(EnemyForm_Humanoid* form) {
    // A second call keeps the existing gauge. The form node must exist by now, because the gauge's
    // node is created under it.
    if (m_Gauge != nullptr || form == nullptr || form->GetFormNode() == nullptr) return;
    const Enemy* enemy = form->GetEnemy();
    const float maxHp = enemy != nullptr ? enemy->GetMaxHitPoints() : 0.0f;
    m_Gauge = NewUIHPGauge(maxHp, maxHp);
    if (m_Gauge == nullptr) return;
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    auto* node = new SceneNode(form->GetFormNode(), identity);
    node->Attach(m_Gauge);
    // Drops the reference from new; the node is not remembered here, and Destroy works through the
    // gauge alone.
    node->Release();
}

void NamedBossGauge::Destroy() {
    if (m_Gauge == nullptr) return;
    UIHPGauge* gauge = m_Gauge;
    // The member is cleared before the gauge is taken down, so a call arriving during removal
    // finds none, and the destructor does nothing after an explicit Destroy.
    m_Gauge = nullptr;
    gauge->RemoveFromScene();
    gauge->Release();
}

void NamedBossGauge::Sync(const Enemy* enemy) {
    if (m_Gauge == nullptr || enemy == nullptr) return;
    m_Gauge->SetHp(NamedGaugeValue(enemy->GetHitPoints(), enemy->GetMaxHitPoints()));
}

RigidBody* NewNamedPartBody(Enemy* enemy, int32_t part, const BodyPartRecord& record) {
    if (record.shape == nullptr) return nullptr;
    // The extra reference covers the body's construction and is given back right after, which
    // leaves the record's own hold on the shape as it was.
    record.shape->Grab();
    auto* body = new EnemyRigidBody(record.shape, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));
    record.shape->Release();
    // The mask is cut before the body is attached, so it does not join the enemy with the full
    // mask.
    body->SetCollisionCategories(body->GetGroup(), body->GetMask() & ~kNamedPartMaskRemoved);
    SceneNodeRotation rotation{BodyPartAngleUnits(record.angles[0]), BodyPartAngleUnits(record.angles[1]),
                               BodyPartAngleUnits(record.angles[2])};
    AttachBodyPartCollision(enemy, part, body, record.offset, rotation);
    return body;
}

void ClearNamedPartMaskBits(const EnemyForm_Humanoid::PartBodyMap& bodies) {
    // The group is passed back unchanged, and clearing bits that are already clear changes
    // nothing, so repeated calls do no harm.
    for (const auto& [part, body] : bodies)
        if (body != nullptr) body->SetCollisionCategories(body->GetGroup(), body->GetMask() & ~kNamedPartMaskRemoved);
}

void NamedAttackMarkAnchor(EntityObj* form, const EnemyForm_Humanoid_BodyPart& table, int32_t part,
                           EntityObj** entity, int32_t* node, KaMatrix* matrix) {
    // Each output is optional. The entity and node are filled in before the matrix test, so a
    // caller may ask for them alone.
    if (entity != nullptr) *entity = form;
    if (node != nullptr) *node = table.GetPartNode(part);
    if (matrix == nullptr) return;
    KaMatrixIdentity(matrix);
    float offset[4];
    int32_t angles[3];
    table.GetPartOffset(part, offset);
    table.GetPartAngles(part, angles);
    const KaVector move{offset[0], offset[1], offset[2], 1.0f};
    // The move must precede the turn: both calls change the same matrix, and swapping them would
    // give a different anchor whenever offset and angles are both non-zero.
    KaMatrixTranslateSelf(matrix, &move);
    KaMatrixRotateXYZAngSelf(matrix, angles[0], angles[1], angles[2]);
}
