/*
 * Runs the chain as an enemy form and breaks it into flying pieces on a script request. CallProc
 * stores the request and UpdateBehaviour carries it out over several frames: one records where the
 * links are, a later one spawns pieces whose direction comes from how far the links moved in
 * between, and the end of the timer removes them. The phase has no field of its own; it is read
 * from the first stored point, so ClearBreak, RecordLinks and SpawnPieces have to agree on that
 * point's values. The remaining overrides forward marks, waves and collisions to shared helpers
 * with the chain's own keys.
 */
#include "enemy/named/evil_cragwheel_chain_form.h"

#include <cmath>
#include <cstdio>

#include "enemy/enemy.h"
#include "enemy/enemy_alloc.h"
#include "enemy/enemy_enums.h"
#include "enemy/enemy_form_model.h"
#include "enemy/named/named_robot_kit.h"
#include "enemy/soldier/soldier_body_part_table.h"
#include "enemy/troop/geometry_helpers.h"
#include "app/frame_timer.h"
#include "game/data_mgr.h"
#include "game/screen_layout.h"
#include "game/script_globals.h"
#include "objects/breakables/breakable_obj_mgr_entries.h"
#include "physics/collision_shape.h"
#include "physics/rigid_body.h"
#include "scene/node/entity_node_binder.h"
#include "scenegfx/math/ka_matrix.h"
#include "script/constants/script_ex_param.h"
#include "sound/sound_mgr.h"

namespace {

constexpr int32_t kChainBank = 147;
constexpr int32_t kChainModel = 1;
constexpr int32_t kChainMarkHitSound = 0x80087;
constexpr int32_t kChainDieBoomSound = 0x30000;
constexpr const char* kChainShakePrefix = "EVILCRAGWHEEL_CHAIN";
constexpr const char* kChainWaveKey = "ENEMY_EVILCRAGWHEEL_CHAIN_HIT_BY_ENERGY_WAVE_PERCENT";
constexpr const char* kChainScriptName = "EvilCragwheelChain";
// Below this many pieces from the chain's end a piece carries the flag.
constexpr int32_t kChainFlaggedTail = 10;
// A first stored point closer to the origin than this counts as not yet recorded, which is the
// state ClearBreak leaves.
constexpr float kChainRecordedThreshold = 0.1f;
// A first stored point at or below this height means the pieces are already out; the marker of
// -999 lies well under it.
constexpr float kChainSpawnedHeight = -100.0f;
constexpr float kChainSpawnedMarker = -999.0f;

const EnemyForm_Humanoid_BodyPart& ChainTable() {
    return EnemyForm_EVILCRAGWHEEL_CHAIN_BodyPart::Get();
}

}  // namespace

// Link k gets part 76 + k on node k + 1: link 1 is part 77 on node 2, link 28 is part 104 on node
// 29. The capsules lie along axis 0 and are shifted 0.25 the same way.
EnemyForm_EVILCRAGWHEEL_CHAIN_BodyPart::EnemyForm_EVILCRAGWHEEL_CHAIN_BodyPart() {
    const float none[3] = {0.0f, 0.0f, 0.0f};
    const float offset[3] = {0.25f, 0.0f, 0.0f};
    for (int32_t k = 1; k <= kChainLinkCount; ++k)
        Add(BODY_PART_EVILCRAGWHEEL_CHAIN_NODE_01 + k - 1, k + 1, NewCapsuleShape(0, 0.1f, 0.5f), offset, none);
}

const EnemyForm_Humanoid_BodyPart& EnemyForm_EVILCRAGWHEEL_CHAIN_BodyPart::Get() {
    return SoldierBodyPartTable<EnemyForm_EVILCRAGWHEEL_CHAIN_BodyPart>::Get();
}

// The bound keeps link indices inside both the 28 part ids and the 30 stored points; a request for
// 40 breaks 28 links.
int32_t ClampChainBreakCount(int32_t requested) {
    if (requested < 0) return 0;
    return requested > kChainLinkCount ? kChainLinkCount : requested;
}

// The factor is 360 / 65536, so 16384 units give 90 degrees and 65535 just under 360.
float ChainAngleDegrees(uint16_t units) {
    return static_cast<float>(units) * 0.0054931640625f;
}

EnemyForm* EnemyForm_EVILCRAGWHEEL_CHAIN_Create(Enemy* owner) {
    return new EnemyForm_EVILCRAGWHEEL_CHAIN(owner);
}

EnemyForm_EVILCRAGWHEEL_CHAIN::EnemyForm_EVILCRAGWHEEL_CHAIN(Enemy* enemy) : EnemyForm_Humanoid(enemy) {
    SetModel(CreateEnemyFormModel(this, kChainBank, kChainModel), 1);
    ClearBreak();
    if (enemy != nullptr) {
        enemy->SetEnergyWaveDamage(1);
        enemy->SetViewCheck(0);
    }
}

// There is no motion to wait for, so the form goes straight to the end state.
void EnemyForm_EVILCRAGWHEEL_CHAIN::TransformOut(int32_t /*pose*/) {
    SetState(enemy::EFS_TRANSFORM_OUT_END);
}

void EnemyForm_EVILCRAGWHEEL_CHAIN::GetBodyPartOffsetMatrix(KaMatrix* out, int32_t bodyPart) {
    SoldierBodyPartOffsetMatrix(&ChainTable, out, bodyPart);
}

int32_t EnemyForm_EVILCRAGWHEEL_CHAIN::GetBodyPartNode(int32_t bodyPart) {
    return SoldierBodyPartNode(&ChainTable, bodyPart);
}

void EnemyForm_EVILCRAGWHEEL_CHAIN::GetAttackMarkAnchor(int32_t bodyPart, EntityObj** entity, int32_t* node,
                                                        KaMatrix* matrix) {
    NamedAttackMarkAnchor(this, ChainTable(), bodyPart, entity, node, matrix);
}

// The sound plays in any case, but the explosion appears only when a wave reaction is set.
void EnemyForm_EVILCRAGWHEEL_CHAIN::Explode(int32_t /*kind*/) {
    SoundMgr_PlaySE(kChainDieBoomSound, 1.0f);
    if (GetWaveReaction() != 0) SpawnExplosion(1.0f, KaVector{0.0f, 0.0f, 0.0f, 1.0f});
}

void EnemyForm_EVILCRAGWHEEL_CHAIN::OnExplosionWaveHit(int32_t /*player*/, float dirX, float dirY, float dirZ,
                                                       int32_t kind, float /*damage*/, float energy, int32_t waveId,
                                                       int32_t reaction) {
    const float direction[3] = {dirX, dirY, dirZ};
    ApplyExplosionWaveToMarks(this, kChainWaveKey, direction, kind, energy, waveId, reaction);
}

void EnemyForm_EVILCRAGWHEEL_CHAIN::SetEnableCollision(int32_t on) {
    EnemyForm_Humanoid::SetEnableCollision(on);
    // Follows the base call, so the bits are cleared on the bodies as that call leaves them, and
    // only when collision is being switched on.
    if (on != 0) ClearNamedPartMaskBits(GetPartBodies());
}

void EnemyForm_EVILCRAGWHEEL_CHAIN::OnAttackMarkHit(int32_t /*part*/, E_RAYCAST_TYPE /*type*/,
                                                    const Contact& /*contact*/, const ShotHitInfo& /*shot*/) {
    SoundMgr_PlaySE(kChainMarkHitSound, 1.0f);
}

void EnemyForm_EVILCRAGWHEEL_CHAIN::OnAttackMarkDefeated(int32_t part, E_RAYCAST_TYPE /*type*/,
                                                         const Contact& /*contact*/, const ShotHitInfo& /*shot*/) {
    NamedShakeCameraAtPart(this, part, kChainShakePrefix);
    RunAttackMarkDefeatedCallback(kChainScriptName, part);
    PlayNamedBodyHitSound();
}

void EnemyForm_EVILCRAGWHEEL_CHAIN::CreateBodyPartCollisions() {
    // A part for which no body is made is skipped and not registered.
    for (const auto& [part, record] : ChainTable().GetRecords())
        if (RigidBody* body = NewNamedPartBody(GetEnemy(), part, record)) AddPartBody(part, body);
}

// Takes three script parameters: the first piece id, the number of links and the duration. Pieces
// use consecutive ids from the first, so the script has to keep that whole range free. Another
// parameter count resets the break state.
void EnemyForm_EVILCRAGWHEEL_CHAIN::CallProc(int32_t proc) {
    if (proc != kEvilCragwheelChainBreakProc) return;
    if (GetScriptExParamNum() != 3) {
        ClearBreak();
        return;
    }
    m_BreakFirstId = GetScriptExParam(1);
    m_BreakCount = ClampChainBreakCount(GetScriptExParam(2));
    m_BreakDuration = static_cast<float>(GetScriptExParam(3));
    m_BreakTimer = m_BreakDuration;
}

// Returns to idle: no ids, no time left, and stored points at the origin so that the next request
// begins by recording.
void EnemyForm_EVILCRAGWHEEL_CHAIN::ClearBreak() {
    m_BreakFirstId = -1;
    m_BreakCount = 0;
    m_BreakDuration = 0.0f;
    m_BreakTimer = 0.0f;
    m_BreakStartPos.fill(KaVector{0.0f, 0.0f, 0.0f, 1.0f});
}

// Advances a break by one step a frame. With a duration of 60 and a delta of 1, the first update
// records, the second spawns, the sixtieth brings the timer to 0 and the next one removes the
// pieces. A count of 0 stores no point, so it never reaches spawning and the timer just runs out.
void EnemyForm_EVILCRAGWHEEL_CHAIN::UpdateBehaviour() {
    if (m_BreakTimer > 0.0f) {
        m_BreakTimer -= FrameTimer_GetDeltaGS();
        const KaVector& first = m_BreakStartPos[0];
        const float length = std::sqrt(first.x * first.x + first.y * first.y + first.z * first.z);
        if (length < kChainRecordedThreshold) {
            RecordLinks();
        } else if (first.y > kChainSpawnedHeight) {
            SpawnPieces();
        }
        return;
    }
    // The ids of a break that never started (count 0) are nothing to remove.
    for (int32_t i = 0; i < m_BreakCount; ++i) BreakableObjMgr_Remove(m_BreakFirstId + i);
    // Also runs on each idle update, where it merely rewrites the idle values.
    ClearBreak();
}

// Takes a zero-based link and composes its body part matrix with the form node's world matrix,
// pose first. Without a node the pose matrix is used as it is.
void EnemyForm_EVILCRAGWHEEL_CHAIN::LinkWorldMatrix(int32_t link, KaMatrix* out) {
    KaMatrix pose;
    GetBodyPartWorldMatrix(BODY_PART_EVILCRAGWHEEL_CHAIN_NODE_01 + link, &pose);
    if (const SceneNode* node = GetFormNode()) {
        KaMatrixMultiplyAffine(out, &pose, &node->GetWorldMatrix());
    } else {
        *out = pose;
    }
}

// Keeps only positions; SpawnPieces compares them with the links' places in a later frame.
void EnemyForm_EVILCRAGWHEEL_CHAIN::RecordLinks() {
    for (int32_t i = 0; i < m_BreakCount; ++i) {
        KaMatrix world;
        LinkWorldMatrix(i, &world);
        m_BreakStartPos[static_cast<size_t>(i)] = KaVector{world.m[12], world.m[13], world.m[14], 1.0f};
    }
}

// Creates one piece per broken link at the link's current position and angles, moving the way the
// link has moved since RecordLinks.
void EnemyForm_EVILCRAGWHEEL_CHAIN::SpawnPieces() {
    for (int32_t i = 0; i < m_BreakCount; ++i) {
        KaMatrix world;
        LinkWorldMatrix(i, &world);
        const KaVector& start = m_BreakStartPos[static_cast<size_t>(i)];
        D3DXVECTOR3 radians;
        MatrixGetYawPitchRoll(&radians, reinterpret_cast<const D3DXMATRIX*>(&world));
        Angle16 units{};
        RadiansToAngle16(&units, radians.x, radians.y, radians.z);
        const float dx = world.m[12] - start.x;
        const float dy = world.m[13] - start.y;
        const float dz = world.m[14] - start.z;
        // Summed in double, so that squaring large float differences does not overflow.
        const double length = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy +
                                        static_cast<double>(dz) * dz);
        // A link that did not move gives a piece without speed.
        float speed[3] = {0.0f, 0.0f, 0.0f};
        if (length > 0.0 && std::isfinite(length)) {
            // Dividing by length leaves only the direction; the speed grows along the chain as 150
            // * i / count. With 20 links, piece 0 stands still and piece 10 gets 75.
            const double scale = static_cast<double>(kChainPieceSpeed) * i / m_BreakCount / length;
            speed[0] = static_cast<float>(dx * scale);
            speed[1] = static_cast<float>(dy * scale);
            speed[2] = static_cast<float>(dz * scale);
        }
        // The last argument is true for the final nine pieces of a longer break: with 28 links,
        // for indices 19 to 27.
        BreakableObjMgr_AddChainPiece(m_BreakFirstId + i, world.m[12], world.m[13], world.m[14],
                                      ChainAngleDegrees(units.x), ChainAngleDegrees(units.y),
                                      ChainAngleDegrees(units.z), speed[0], speed[1], speed[2],
                                      m_BreakCount - i < kChainFlaggedTail);
    }
    // Overwrites the recorded height so that later updates neither record nor spawn again while
    // the timer runs.
    m_BreakStartPos[0].y = kChainSpawnedMarker;
}
