/*
 * Supplies the common behaviour of the scripted partner robots, with the differences passed in as
 * constructor arguments: the part table getter, the bank, the model and the texture set. The
 * stored getter then serves node and offset queries, mark anchors and collision bodies alike.
 * Script-facing helpers check their input first and leave the form unchanged when a model or node
 * does not exist.
 */
#include <cmath>
#include <limits>

#include "enemy/ally_shield_mark.h"
#include "enemy/enemy.h"
#include "enemy/enemy_collision.h"
#include "enemy/enemy_form_model.h"
#include "enemy/enemy_rigid_body.h"
#include "enemy/named/named_robot_kit.h"
#include "enemy/named/robot_actor_forms.h"
#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "physics/collision_shape.h"
#include "physics/contact.h"
#include "physics/rigid_body.h"
#include "render/background/dp_tex.h"
#include "scene/node/scene_node.h"
#include "script/constants/script_ex_param.h"

namespace {

constexpr float kRobotActorDegreesToAngle = 182.04445f;

}  // namespace

// One degree gives 182, -1 gives -182 and 90 gives 16384. Full turns are not wrapped: 360 gives
// 65536. On false, `units` is left unwritten.
bool RobotActorAngleUnits(float degrees, int32_t* units) {
    // The product in single precision, as every angle of the scripts is converted.
    const double value = std::trunc(static_cast<double>(degrees * kRobotActorDegreesToAngle));
    // The range test must precede the cast, since converting an out-of-range value to int32_t is
    // undefined. NaN would pass both comparisons, hence the separate finite test.
    if (!std::isfinite(value) || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max())
        return false;
    *units = static_cast<int32_t>(value);
    return true;
}

// The getter is stored unchecked and called by every table reader below, so it must not be null.
EnemyForm_RobotActor::EnemyForm_RobotActor(Enemy* enemy, const char* form, BodyPartTableGetter table,
                                           int32_t bank, int32_t model, int32_t textureSet)
    : EnemyForm_Humanoid(enemy), m_Table(table) {
    SetModel(CreateEnemyModel(enemy, form, bank, model), 1);
    if (enemy != nullptr) enemy->SetKillable(0);
    SetAllyShieldMark(new AllyShieldMark(this));
    DPTex_Apply(this, textureSet);
}

void EnemyForm_RobotActor::GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) {
    SoldierBodyPartOffsetMatrix(m_Table, out, bodyPart);
}

int32_t EnemyForm_RobotActor::GetBodyPartNode(int32_t bodyPart) {
    return SoldierBodyPartNode(m_Table, bodyPart);
}

void EnemyForm_RobotActor::GetAttackMarkAnchor(int32_t bodyPart, EntityObj** entity, int32_t* node,
                                               KaMatrix* matrix) {
    NamedAttackMarkAnchor(this, m_Table(), bodyPart, entity, node, matrix);
}

void EnemyForm_RobotActor::OnShot(int32_t rayType, const Contact& contact, void* shot) {
    // The base handling runs for every ray type; only the mark depends on the type.
    EnemyForm_Humanoid::OnShot(rayType, contact, shot);
    if (rayType == RAYCAST_TYPE_PLAYER) {
        if (AllyShieldMark* mark = GetAllyShieldMark()) mark->Show();
    }
}

void EnemyForm_RobotActor::CreateBodyPartCollisions() {
    for (const auto& [part, record] : m_Table().GetRecords()) {
        // Parts without a shape get no body but stay in the table for node and offset queries.
        if (record.shape == nullptr) continue;
        // Held across the constructor and released straight after, so this pair leaves the table's
        // reference count as it was.
        record.shape->Grab();
        auto* body = new EnemyRigidBody(record.shape, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));
        record.shape->Release();
        const SceneNodeRotation rotation{BodyPartAngleUnits(record.angles[0]),
                                         BodyPartAngleUnits(record.angles[1]),
                                         BodyPartAngleUnits(record.angles[2])};
        AttachBodyPartCollision(GetEnemy(), part, body, record.offset, rotation);
        AddPartBody(part, body);
    }
}

void EnemyForm_RobotActor::ChangeModel(int32_t bank, int32_t model) {
    // The new object is fetched before the old one is touched, which is what lets a failed lookup
    // keep the current model.
    KaObject3D* object = DataMgr_CreateObject3D(bank, model);
    if (object == nullptr) {
        VoPrintf("[RobotActor]Model %d of bank %d is missing; the model stays\n", model, bank);
        return;
    }
    SetModel(object, 1);
}

int32_t EnemyForm_RobotActor::ScriptModelNode(int32_t param, int32_t proc, const char* who) const {
    const int32_t node = GetScriptExParam(param);
    // Valid nodes run from 0 to the count minus one: with 50 nodes, 49 passes and 50 yields -1.
    // Callers must test for -1 before using the result.
    if (node >= 0 && node < GetNodeCount()) return node;
    VoPrintf("[%s]Procedure %d: node %d is outside the model (%d nodes); nothing done\n", who, proc, node,
             GetNodeCount());
    return -1;
}
