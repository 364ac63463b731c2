/*
 * Grows a sphere step by step and hands it to four managers until the radius reaches its limit.
 * Main checks for the end first, then grows the radius, derives the push power and calls the
 * managers in a fixed order. Energy, wave id and breakable budget are set at construction, the id
 * from a counter shared by all waves. An attached effect only delays the removal.
 */
#include "player/special/explosion_wave.h"

#include <algorithm>

#include "app/frame_timer.h"
#include "enemy/enemy_mgr_services.h"
#include "game/game_mgr_services.h"
#include "game/script_globals.h"
#include "objects/articles/article_object_mgr_entries.h"
#include "objects/breakables/breakable_obj_mgr_entries.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/objects/fragment_mgr.h"

namespace {

int32_t g_NextWaveId = 0;

constexpr int32_t kWaveShockKind = 2;
constexpr int32_t kWaveEffectStage = 2;
constexpr int32_t kWaveEffectChannel = 13;

// Feeds the push power only. Damage travels separately, so an unknown kind pushes with 0 but still
// hands on its damage.
float WaveEnergyOfKind(int32_t kind) {
    switch (kind) {
    case 0: return 100.0f;
    case 1: return 8.0f;
    case kWaveShockKind:
        return GetTuningNumber("SHOCKWAVE_ENERGE");
    default: return 0.0f;
    }
}

// The early scenes of the third stage share a small budget of prop reactions.
int32_t WaveBreakableBudgetOfStage() {
    return GmMgr_GetStageNo() == 2 && GmMgr_GetSceneNo() <= 2 ? 2 : 15;
}

}  // namespace

float ExplosionWave_GetEnergyLoss(int32_t kind) {
    if (kind == 0 || kind == 1) return 5.0f;
    if (kind == kWaveShockKind) return GetTuningNumber("SHOCKWAVE_ENERGE_LOSE");
    return 0.0f;
}

int32_t ExplosionWave_PeekNextId() { return g_NextWaveId; }

void ExplosionWave_ResetForTest() { g_NextWaveId = 0; }

ExplosionWave::ExplosionWave(int32_t source, int32_t kind, float damage, float maxRadius, float growth)
    : SceneObj("ExplosionWave"),
      m_Source(source),
      m_Kind(kind),
      m_MaxRadius(maxRadius),
      m_Growth(growth),
      m_Damage(damage),
      m_Energy(WaveEnergyOfKind(kind)),
      m_WaveId(g_NextWaveId++),
      m_BreakableBudget(WaveBreakableBudgetOfStage()) {}

ExplosionWave::~ExplosionWave() {
    if (m_Effect != nullptr) m_Effect->Release();
}

// Main divides by the maximum radius only after this returned false, which for a radius growing
// from 0 means a maximum above 0.
bool ExplosionWave::HasReachedMaximum() const {
    // Written to hold for NaN too: such a wave would otherwise never end.
    return !(m_Growth > 0.0f) || !(m_Radius < m_MaxRadius);
}

void ExplosionWave::AttachEffect(const PlixEffectData* data) {
    if (GetNode() == nullptr || data == nullptr) return;
    auto* effect = new PlixEffect(0, data);
    if (GmMgr_GetStageNo() == kWaveEffectStage) effect->SetDrawLayer(kWaveEffectChannel);
    effect->Start();
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    auto* node = new SceneNode(GetNode(), identity);
    node->Attach(effect);
    node->Release();
    if (m_Effect != nullptr) m_Effect->Release();
    // The reference from new stays with this pointer, so unlike the node the effect is not
    // released here; the destructor or a later call does that.
    m_Effect = effect;
}

void ExplosionWave::Main() {
    // Tested before growing, so the step that passes the limit still hits: with maximum 100 and
    // steps of 30 the managers get 30, 60, 90 and 120, and the fifth call ends the wave.
    if (HasReachedMaximum()) {
        if (m_Effect != nullptr && !m_Effect->IsFinished()) return;
        RemoveFromScene();
        return;
    }
    m_Radius += FrameTimer_GetDeltaNOGS() * m_Growth;

    float c[3] = {0.0f, 0.0f, 0.0f};
    if (const SceneNode* node = GetNode()) {
        const KaMatrix& world = node->GetWorldMatrix();
        c[0] = world.m[12], c[1] = world.m[13], c[2] = world.m[14];
    }
    // Push fades linearly with the radius: 50 of 200 leaves 0.75. The step past the limit is
    // clamped to 0, as a negative share would reverse the push.
    const float share = std::clamp(1.0f - m_Radius / m_MaxRadius, 0.0f, 1.0f);
    const float mass = KaMathRandFloat(GetTuningNumber("ENEMY_ENERGY_WAVE_RANDOM_MASS"));
    const float power = m_Energy * mass * share;

    // The article call below takes the same hit budget, so articles get what the enemies left of
    // it.
    EnemyMgr_ExplosionWaveHit(m_Source, c[0], c[1], c[2], m_Radius, m_Kind, m_Damage, power, m_WaveId,
                              &m_HitBudget);
    BreakableObjMgr_ApplyExplosionWave(m_Source, c[0], c[1], c[2], m_Radius, m_Kind, m_Damage, power,
                                       static_cast<float>(m_WaveId), &m_BreakableBudget);
    FragmentMgr_PushFragments(m_Source, c[0], c[1], c[2], m_Radius, m_Kind, power,
                              static_cast<uint32_t>(m_WaveId));
    ArticleObjectMgr_ApplyEnergyWave(m_Source, c[0], c[1], c[2], m_Radius, m_Kind, power, m_WaveId, &m_HitBudget);
}
