// The desert boss's breaking parts: the prepared drop pieces, their fall, and the blasts of an
// injury.
#include <algorithm>
#include <cmath>

#include "app/frame_timer.h"
#include "enemy/boss/sand_tyrannus_form.h"
#include "enemy/enemy.h"
#include "enemy/enemy_alloc.h"
#include "enemy/named/blast_with_light.h"
#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/model/ka_model.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_create.h"

namespace {

constexpr int32_t kSandTyrannusArmBlast = 260;
constexpr int32_t kSandTyrannusBlast = 253;
constexpr int32_t kSandTyrannusBlastLayer = 13;
constexpr int32_t kSandTyrannusBlastSound = 0x30000;
constexpr int32_t kSandTyrannusScaleChannel = 11;
constexpr float kSandTyrannusFadeStart = 50.0f;
constexpr float kSandTyrannusDarkenFrames = 60.0f;

bool SandTyrannusIsCannonBarrel(int32_t part) {
    return part == 209 || part == 211 || part == 213 || part == 215 || part == 217 || part == 219;
}

// Three separate bone ranges count as legs. The body filter leaves them all out, and each leg
// filter lets back in just three bones of the first range.
bool SandTyrannusIsLegBone(int32_t bone) {
    return (bone >= 52 && bone <= 57) || (bone >= 66 && bone <= 71) || (bone >= 92 && bone <= 97);
}

int32_t SandTyrannusBodyBones(int32_t bone) { return SandTyrannusIsLegBone(bone) ? 0 : 1; }
int32_t SandTyrannusHeadBones(int32_t bone) { return bone >= 4 && bone <= 21 ? 1 : 0; }
int32_t SandTyrannusTailBones(int32_t bone) { return bone >= 76 && bone <= 89 ? 1 : 0; }
int32_t SandTyrannusArmBones(int32_t bone) {
    // Takes bones 0 to 23, 37, 38 and those from 52 up that are not leg bones: 60 passes, while 30
    // and 66 do not.
    return (bone >= 0 && bone <= 23) || bone == 37 || bone == 38 || (bone >= 52 && !SandTyrannusIsLegBone(bone)) ? 1 : 0;
}
int32_t SandTyrannusLeftLegBones(int32_t bone) {
    // Passes the whole body plus bones 52 to 54, so 30 and 53 move, while 55 and 66 keep their
    // walking pose.
    return (bone >= 52 && bone <= 54) || !SandTyrannusIsLegBone(bone) ? 1 : 0;
}
int32_t SandTyrannusRightLegBones(int32_t bone) {
    return (bone >= 55 && bone <= 57) || !SandTyrannusIsLegBone(bone) ? 1 : 0;
}

}  // namespace

// Picks which bones a hurt motion may move for the part that was hit. The part ranges do not
// overlap, so the order of the tests does not matter.
MotionSlotFilter SandTyrannusHurtFilter(int32_t part) {
    if (part == 2 || (part >= 244 && part <= 246)) return &SandTyrannusHeadBones;
    if (part >= 220 && part <= 229) return &SandTyrannusTailBones;
    if ((part >= 230 && part <= 237) || (part >= 253 && part <= 256)) return &SandTyrannusArmBones;
    if (part >= 247 && part <= 249) return &SandTyrannusLeftLegBones;
    if (part >= 250 && part <= 252) return &SandTyrannusRightLegBones;
    // The body parts, and any part the table does not name: everything but the legs.
    return &SandTyrannusBodyBones;
}

// Prepares a falling piece ahead of time, so that StartDropPattern only has to place and show it.
// The piece hangs under the scene root and not under the boss, so it stays behind when the boss
// moves on.
void EnemyForm_SANDTYRANNUS::AddDropPattern(int32_t key, int32_t bank, int32_t model, int32_t motion) {
    SceneNode* root = SceneMgr_GetRootNode();
    if (root == nullptr) return;
    KaObject3D* object = DataMgr_CreateObject3D(bank, model);
    if (object == nullptr) {
        VoPrintError("SandTyrannus_AddDropPattern: part %d: no model %d in bank %d; ignored\n", key, model, bank);
        return;
    }
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    auto* node = new SceneNode(root, identity);
    EntityObj* entity = CreateEntityObj(object, 1);
    node->Attach(entity);
    node->Release();
    SandTyrannusDropPattern pattern;
    pattern.key = key;
    pattern.entity = entity;
    pattern.motion = DataMgr_GetNodeMotion(bank, motion);
    entity->PlayMotion(pattern.motion);
    // Speed 0 holds the motion at its start until the part breaks; StartDropPattern sets it to 1.
    entity->SetMotionSpeed(0.0f);
    entity->SetVisible(0);
    m_DropPatterns.push_back(pattern);
}

// Swaps the part on the boss for its prepared piece. A part with no piece, or whose piece has
// already been removed, returns before the hiding step and stays visible.
void EnemyForm_SANDTYRANNUS::StartDropPattern(int32_t part) {
    auto found = std::find_if(m_DropPatterns.begin(), m_DropPatterns.end(),
                              [part](const SandTyrannusDropPattern& p) { return p.key == part; });
    if (found == m_DropPatterns.end() || found->entity == nullptr) return;
    KaMatrix partMatrix;
    GetBodyPartWorldMatrix(part, &partMatrix);
    // Only the part's position is used; the piece takes its axes from the boss node, so the part's
    // own rotation at that moment is not carried over.
    const KaVector at{partMatrix.m[12], partMatrix.m[13], partMatrix.m[14], 1.0f};
    KaMatrix moved, placed;
    KaMatrixIdentity(&moved);
    KaMatrixSetTranslation(&moved, &at);
    const KaMatrix boss = BossNodeWorld();
    // The part's point in the world.
    KaMatrixMultiplyAffine(&placed, &moved, &boss);
    if (SceneNode* node = found->entity->GetNode()) node->SetLocalMatrix(placed);
    found->entity->SetMotionSpeed(1.0f);
    found->entity->SetVisible(1);
    // The timer counts down the motion's frames and feeds only the fade in UpdateDropPatterns; a
    // missing motion gives 0.
    found->timer = found->motion != nullptr ? found->motion->GetEndFrame() : 0.0f;
    found->active = 1;
    KaMatrix collapsed = partMatrix;
    // Zeroes the three axes (0-2, 4-6, 8-10) and keeps the position in 12 to 14, which shrinks the
    // part on the boss to a point at its joint.
    for (int32_t i = 0; i < 12; ++i)
        if (i % 4 != 3) collapsed.m[i] = 0.0f;
    SetNodeMatrix(GetBodyPartNode(part), &collapsed, 0);
}

void EnemyForm_SANDTYRANNUS::UpdateDropPatterns() {
    const float delta = FrameTimer_GetDeltaGS();
    for (SandTyrannusDropPattern& pattern : m_DropPatterns) {
        if (pattern.active == 0 || pattern.entity == nullptr) continue;
        pattern.timer -= delta;
        // The end of the motion, not the timer, removes the piece. The entry stays in the list
        // with a null entity, which the test above then skips.
        if (pattern.entity->IsMotionFinished()) {
            pattern.entity->RemoveFromScene();
            pattern.entity->Release();
            pattern.entity = nullptr;
            continue;
        }
        // Only the pieces of parts 11 and 12 darken and fade; the others keep their look until
        // they are removed.
        if (pattern.key != 11 && pattern.key != 12) continue;
        if (pattern.timer > kSandTyrannusFadeStart) {
            // Darkening runs from 110 frames left to 50: at 110 c is 0, at 80 it is 0.5 and the
            // colour offset is -2.5, at 50 it reaches -5.
            const float c = std::clamp(1.0f - (pattern.timer - kSandTyrannusFadeStart) / kSandTyrannusDarkenFrames, 0.0f, 1.0f);
            pattern.entity->SetColor(-5.0f * c, -5.0f * c, -5.0f * c);
        } else {
            // The fourth power drops fast at first: alpha is 1 at 50 frames left, about 0.072 at
            // 25, and 0.01 at 0, so it does not reach zero.
            const float t = std::pow(pattern.timer / kSandTyrannusFadeStart, 4.0f);
            pattern.entity->SetAlpha(t + (1.0f - t) * 0.01f);
        }
    }
}

// Parts 11 and 12 blast at parts 15 and 16, the other listed parts at themselves. A part outside
// the list has no blast and no falling piece.
void EnemyForm_SANDTYRANNUS::Injured(int32_t part) {
    int32_t blastAt = -1;
    if (part == 11) {
        blastAt = 15;
    } else if (part == 12) {
        blastAt = 16;
    } else if (SandTyrannusIsCannonBarrel(part)) {
        // Taken out of the set first, so that later attacks and feigns no longer reach this
        // cannon.
        if (m_CannonSet != nullptr) m_CannonSet->RemoveCannon(part);
        blastAt = part;
    } else if (part == 247 || part == 250) {
        blastAt = part;
    } else {
        return;
    }
    // Comes before the drop because it reads the part's matrix, and StartDropPattern flattens that
    // part's axes.
    ExplodeAt(blastAt);
    StartDropPattern(part);
}

void EnemyForm_SANDTYRANNUS::ExplodeAt(int32_t part) {
    SceneNode* root = SceneMgr_GetRootNode();
    Enemy* enemy = GetEnemy();
    if (root == nullptr || enemy == nullptr) return;
    KaMatrix partMatrix, world, placed;
    GetBodyPartWorldMatrix(part, &partMatrix);
    enemy->GetWorldMatrix(&world);
    KaMatrixMultiplyAffine(&placed, &partMatrix, &world);
    auto* node = new SceneNode(root, placed);
    const int32_t effectIndex = part == 15 || part == 16 ? kSandTyrannusArmBlast : kSandTyrannusBlast;
    PlixEffect* effect = CreateCommonEffect(effectIndex, node, 0.0f);
    node->Release();
    if (effect != nullptr) {
        effect->SetDrawLayer(kSandTyrannusBlastLayer);
        effect->m_TimeScaler = SpeederNOGS::GetInstance();
        KaVector v{0.0f, 0.0f, 0.0f, 1.0f};
        // The blast starts with the boss's speed along its path and then slows down. Without a
        // placeholder v stays zero and the blast stands still.
        if (EntityObj* path = enemy->GetPlaceholder()) path->GetMotionNodeVelocity(&v, enemy->GetPathNodeIndex());
        // The floor of 1 keeps the division below from a zero. With v.x = 60 and 30 frames the
        // acceleration is -120, which uses up the speed in half a second.
        const float frames = std::max(GetTuningNumber("BLAST_SPEED_REDUCTION_FRAME"), 1.0f);
        effect->m_Velocity = KaVector{v.x, v.y, v.z, 1.0f};
        // Velocities are per second: the drift loses v / frames every frame.
        effect->m_Acceleration = KaVector{-v.x * 60.0f / frames, -v.y * 60.0f / frames, -v.z * 60.0f / frames, 1.0f};
        const KaVector at{placed.m[12], placed.m[13], placed.m[14], 1.0f};
        const float k = CalcScaleByCameraDistance(at, kSandTyrannusScaleChannel,
                                                  GetTuningNumber("ENEMY_EXPLODE_MAX_SIZE_REFERENCE_DISTANCE"),
                                                  GetTuningNumber("ENEMY_EXPLODE_MIN_SIZE_REFERENCE_DISTANCE"), 1.0f);
        const float size = 2.0f * 1.0f * k;
        effect->SetScale(KaVector{size, size, size, 1.0f});
        effect->SetBlastLight(1, GetTuningNumber("BLAST_LIGHT_FRAME"),
                              BlastLightColour(GetScriptGlobalNumber("BLAST_LIGHT_COLOR")),
                              GetTuningNumber("BLAST_LIGHT_FALLOFF_START"),
                              GetTuningNumber("BLAST_LIGHT_FALLOFF_END"));
    }
    // Outside the effect check, so the sound plays even when no effect could be created.
    SoundMgr_PlaySE(kSandTyrannusBlastSound, 1.0f);
}
