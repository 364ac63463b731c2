// The enemy manager's explosion-wave step, wave target marking and automatic-play aim points.
#include <algorithm>
#include <cmath>
#include <list>
#include <vector>

#include "enemy/boss/echopulse_car_form.h"
#include "enemy/enemy.h"
#include "enemy/enemy_form.h"
#include "enemy/enemy_form_humanoid.h"
#include "enemy/enemy_mgr.h"
#include "enemy/entity_pose_prefetch.h"
#include "game/script_globals.h"
#include "objects/attack_mark/attack_mark.h"
#include "physics/rigid_body.h"
#include "player/enemy_hit_services.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/entity/entity_obj.h"
#include "scenegfx/math/ka_matrix.h"

namespace {

float WaveLength(float x, float y, float z) {
    return std::sqrt(x * x + y * y + z * z);
}

// The world position of model node `node` of the enemy's main entity.
KaVector WaveNodePosition(const EntityObj* main, int32_t node, const KaMatrix& enemyWorld) {
    KaMatrix pose;
    main->GetNodeMatrix(&pose, node, 1);
    KaMatrix world;
    KaMatrixMultiplyAffine(&world, &pose, &enemyWorld);
    return KaVector{world.m[12], world.m[13], world.m[14], 1.0f};
}

// The bosses whose forms take their life from shots on the hit volumes of their body-part tables.
bool IsBossAimedAtHitVolume(int32_t type) {
    switch (type) {
        case 12:  // THUDD
        case 13:  // THUDD_TANK
        case 14:  // SANDTYRANNUS
        case 16:  // TYRANTOR
        case 17:  // TYRANTOR_ROBOT
        case 19:  // ECHOPULSE
        case 49:  // CAR_ECHOPULSE
            return true;
        default:
            return false;
    }
}

// The boss's first hit volume: the lowest part id's of a humanoid form, the lower box of the
// boss's vehicle; null when it has none.
const RigidBody* BossHitVolume(const EnemyForm* form) {
    if (const auto* car = dynamic_cast<const EnemyForm_CAR_ECHOPULSE*>(form)) return car->GetBox(0);
    const auto* humanoid = dynamic_cast<const EnemyForm_Humanoid*>(form);
    if (humanoid == nullptr) return nullptr;
    for (const auto& [part, body] : humanoid->GetPartBodies())
        if (body != nullptr) return body;
    return nullptr;
}

// The centre of the boss's first hit volume: a boss's attack-mark anchor is its model's root,
// which stands at its feet, often outside every volume. False when it has none.
bool BossHitVolumeCentre(const Enemy* enemy, KaMatrix* world) {
    if (!IsBossAimedAtHitVolume(enemy->GetTypeId())) return false;
    const RigidBody* body = BossHitVolume(enemy->GetForm());
    if (body == nullptr) return false;
    const D3DXMATRIX m = body->GetWorldMatrix();
    KaMatrixIdentity(world);
    world->m[12] = m._41;
    world->m[13] = m._42;
    world->m[14] = m._43;
    return true;
}

// The mothership has no hit volumes of its own (its cores are articles, aimed at as such).
constexpr int32_t kMotherShipType = 15;

const char* WavePercentGlobal(int32_t ownerType) {
    switch (ownerType) {
        case 23:
            return "ENEMY_TUSKFANG_HIT_BY_ENERGY_WAVE_PERCENT";
        case 24:
            return "ENEMY_EVILZEPHYRKIN_HIT_BY_ENERGY_WAVE_PERCENT";
        case 26:
            return "ENEMY_EVILCRAGWHEEL_HIT_BY_ENERGY_WAVE_PERCENT";
        case 33:
            return "ENEMY_TRANSPORTER_HIT_BY_ENERGY_WAVE_PERCENT";
        default:
            return nullptr;
    }
}

bool IsSoldierType(int32_t type) {
    return (type >= 1 && type <= 10) || type == 56;
}

bool IsAttackingState(int32_t state) {
    return state == 3 || state == 4 || state == 5;
}

}  // namespace

bool EnemyMgr::WaveReaches(const Enemy& enemy, int32_t kind) {
    if (enemy.IsFinished() || !enemy.IsEnergyWaveDamageable()) return false;
    return kind != 2 || enemy.GetViewCheck() == 0 || enemy.IsInCameraView();
}

void EnemyMgr::ExplosionWaveHit(int32_t player, float x, float y, float z, float radius, int32_t kind, float damage,
                                float energy, int32_t waveId, int32_t* hitBudget) {
    ForEachHeldList([&](std::list<Enemy*>& list) {
        // A hit may end an enemy; the walk keeps the entries it started with.
        const std::vector<Enemy*> enemies(list.begin(), list.end());
        for (Enemy* enemy : enemies) {
            if (!WaveReaches(*enemy, kind)) continue;
            EnemyForm* form = enemy->GetForm();
            const EntityObj* main = form != nullptr ? form->GetEntity(-1) : nullptr;
            if (main == nullptr) continue;
            KaMatrix enemyWorld;
            enemy->GetWorldMatrix(&enemyWorld);
            const int32_t count = main->GetNodeCount();
            for (int32_t i = 0; i < count; ++i) {
                const KaVector p = WaveNodePosition(main, i, enemyWorld);
                float d[3] = {p.x - x, p.y - y, p.z - z};
                if (kind == 2) d[1] = 0.0f;
                const float length = WaveLength(d[0], d[1], d[2]);
                if (!(radius > length)) continue;
                bool flagged = false;
                if (hitBudget != nullptr && *hitBudget >= 0) {
                    --*hitBudget;
                    flagged = true;
                }
                float direction[3] = {0.0f, 0.0f, 0.0f};
                if (length > 0.0f) {
                    for (int k = 0; k < 3; ++k) direction[k] = d[k] / length;
                }
                enemy->HitByExplosionWave(player, direction, kind, damage, energy, waveId, flagged);
                break;
            }
        }
    });
    bool defeated = false;
    for (auto& entry : m_LinkMarks) {
        AttackMark* mark = entry.second;
        const Enemy* owner = Find(mark->m_OwnerEnemyId);
        if (owner == nullptr) continue;
        KaVector at;
        mark->GetWorldPosition(&at);
        if (!(radius >= WaveLength(at.x - x, at.y - y, at.z - z))) continue;
        const char* global = WavePercentGlobal(owner->GetTypeId());
        if (global == nullptr) continue;
        mark->ApplyDamagePercent(GetScriptGlobalNumber(global));
        if (mark->IsDefeated()) defeated = true;
    }
    if (defeated) ShockWave_SetAvailable(1);
}

void EnemyMgr::MarkWaveTargets(float x, float y, float z, float radius, int32_t tag) {
    // The enemies' notification hook is empty: what remains is the total delay, one step per enemy
    // inside the radius.
    int32_t targets = 0;
    ForEachHeldList([&](const std::list<Enemy*>& list) {
        for (Enemy* enemy : list) {
            if (enemy->IsFinished() || !enemy->IsEnergyWaveDamageable()) continue;
            EnemyForm* form = enemy->GetForm();
            const EntityObj* main = form != nullptr ? form->GetEntity(-1) : nullptr;
            if (main == nullptr) continue;
            KaMatrix enemyWorld;
            enemy->GetWorldMatrix(&enemyWorld);
            for (int32_t i = 0; i < main->GetNodeCount(); ++i) {
                const KaVector p = WaveNodePosition(main, i, enemyWorld);
                const float length = WaveLength(p.x - x, p.y - y, p.z - z);
                if (radius > length) {
                    ++targets;
                    break;
                }
            }
        }
    });
    const float delay = m_ShockWaveMarkDelay * static_cast<float>(targets);
    for (auto& entry : m_LinkMarks) {
        AttackMark* mark = entry.second;
        if (mark->IsDefeated() || mark->IsTimeUp() || mark->GetInfo().ownCollision == 0) continue;
        mark->OnWaveTargetMarked(delay, tag);
    }
}

void EnemyMgr::CollectAutoAimPoints(std::vector<D3DXVECTOR4>* points) const {
    if (points == nullptr) return;
    const float range = GetTuningNumber("PLAYER_RANGE_OF_FIRE");
    KaVector eye{0.0f, 0.0f, 0.0f, 1.0f};
    CamCtrlMgr_GetCameraPos(&eye);
    auto append = [&](const Enemy* enemy, const KaMatrix& world) {
        if (!enemy->IsKillable() || !(enemy->GetHitPoints() > 0.0f) || enemy->GetTypeId() == kMotherShipType) return;
        const float d = WaveLength(world.m[12] - eye.x, world.m[13] - eye.y, world.m[14] - eye.z);
        if (d <= range) points->push_back(D3DXVECTOR4(world.m[12], world.m[13], world.m[14], 1.0f));
    };
    // Nothing here changes the lists: the enemies in walk order once, then each pass over them in
    // groups, each group's lines asked for a pointer level at a time so that their misses overlap.
    std::vector<Enemy*> enemies;
    ForEachHeldListAhead([&](const std::list<Enemy*>& list) { enemies.insert(enemies.end(), list.begin(), list.end()); });
    constexpr size_t kGroup = Enemy::kPrefetchBatch;
    struct Anchor {
        EntityObj* entity;
        int32_t node;
        KaMatrix local;
    };
    Anchor anchors[kGroup];
    const EntityObj* anchorEntities[kGroup];
    int32_t anchorNodes[kGroup];
    auto takes = [](const Enemy* enemy, int pass) {
        if (enemy->IsFinished() || enemy->GetForm() == nullptr) return false;
        return pass != 0 || (IsSoldierType(enemy->GetTypeId()) && IsAttackingState(enemy->GetState()));
    };
    // An attacking soldier of type 1 is aimed at its body part instead.
    auto byBodyPart = [](const Enemy* enemy, int pass) { return pass == 0 && enemy->GetTypeId() == 1; };
    // The first pass takes the attacking soldiers; the second every live enemy of any type, so
    // that auto play also shoots the enemies other than soldiers (vehicles, robots, the common
    // form), each at its attack-mark anchor.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t first = 0; first < enemies.size(); first += kGroup) {
            const size_t count = std::min(kGroup, enemies.size() - first);
            Enemy* const* group = enemies.data() + first;
            Enemy::PrefetchHotLines(group, count);
            for (size_t i = 0; i < count; ++i) {
                Anchor& anchor = anchors[i];
                anchor.entity = nullptr;
                anchor.node = -1;
                KaMatrixIdentity(&anchor.local);
                const Enemy* enemy = group[i];
                if (!takes(enemy, pass) || byBodyPart(enemy, pass)) continue;
                enemy->GetForm()->GetAttackMarkAnchor(-1, &anchor.entity, &anchor.node, &anchor.local);
            }
            for (size_t i = 0; i < count; ++i) {
                anchorEntities[i] = anchors[i].entity;
                anchorNodes[i] = anchors[i].node;
            }
            PrefetchEntityPoses(anchorEntities, anchorNodes, count);
            for (size_t i = 0; i < count; ++i) {
                Enemy* enemy = group[i];
                if (!takes(enemy, pass)) continue;
                KaMatrix world;
                if (byBodyPart(enemy, pass)) {
                    KaMatrix enemyWorld, part;
                    enemy->GetWorldMatrix(&enemyWorld);
                    enemy->GetForm()->GetBodyPartWorldMatrix(2, &part);
                    KaMatrixMultiplyAffine(&world, &enemyWorld, &part);
                } else if (!BossHitVolumeCentre(enemy, &world)) {
                    AttackMarkAnchorWorldMatrix(anchors[i].entity, anchors[i].node, anchors[i].local, &world);
                }
                append(enemy, world);
            }
        }
    }
}
