/*
 * Keeps at most one emitter running under a node, chosen by a kind number, and makes separate dust
 * puffs with a step sound. Main polls the two delegates, compares the resulting kind with the last
 * one and swaps the emitter only when they differ. The emitter reference is given up through
 * DropEmitter, which both Main and the destructor use. SandTyrannus_SpawnFootDust shares none of
 * that state and releases its own references before it returns.
 */
#include "enemy/boss/sand_tyrannus_ground_effect.h"

#include <bit>

#include "game/data_mgr.h"
#include "scene/entity/entity_obj.h"
#include "scene/node/entity_node_binder.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_create.h"
#include "vfx/effect/plix_effect_variants.h"

namespace {

constexpr float kSandTyrannusGroundLinger = 300.0f;
constexpr float kSandTyrannusDustLinger = 60.0f;
constexpr float kSandTyrannusDustLife = 60.0f;
constexpr int32_t kSandTyrannusDustLayer = 13;
constexpr int32_t kSandTyrannusStepSounds[2] = {0x60013, 0x60014};
constexpr float kSandTyrannusStepVolume = 0.6f;

// While these defaults stay bound, Main settles on kind 0.
bool SandTyrannusNeverEmit() { return false; }
int32_t SandTyrannusNoKind() { return 0; }

}  // namespace

float SandTyrannusGroundRate() {
    return std::bit_cast<float>(kSandTyrannusGroundRateBits);
}

GroundEffectGenerator_SandTyrannus::GroundEffectGenerator_SandTyrannus(EnemyForm* owner)
    : SceneObj(""),
      m_ShouldEmit(&SandTyrannusNeverEmit),
      m_Kind(&SandTyrannusNoKind),
      m_Owner(owner) {
    m_KindData[1] = DataMgr_GetCameraMotion(kCommonEffectBank, kSandTyrannusGroundDefaultEffect);
}

GroundEffectGenerator_SandTyrannus::~GroundEffectGenerator_SandTyrannus() {
    DropEmitter();
}

void GroundEffectGenerator_SandTyrannus::SetKindData(int32_t kind, const PlixEffectData* data) {
    if (kind < 0 || kind >= kSandTyrannusGroundKinds) return;
    m_KindData[kind] = data;
}

const PlixEffectData* GroundEffectGenerator_SandTyrannus::GetKindData(int32_t kind) const {
    return kind >= 0 && kind < kSandTyrannusGroundKinds ? m_KindData[kind] : nullptr;
}

void GroundEffectGenerator_SandTyrannus::DropEmitter() {
    if (m_Emitter == nullptr) return;
    // Leaving the scene comes first because the pointer may be dead after Release; the null then
    // lets a second call do nothing.
    m_Emitter->RemoveFromScene();
    m_Emitter->Release();
    m_Emitter = nullptr;
}

void GroundEffectGenerator_SandTyrannus::Main() {
    int32_t kind = 0;
    if (GetNode() != nullptr && !m_ShouldEmit.IsEmpty() && m_ShouldEmit()) kind = m_Kind.IsEmpty() ? 0 : m_Kind();
    // The last kind is recorded even when it had no data, so SetKindData on the kind in force
    // shows no effect until the kind changes and comes back.
    if (kind == m_LastKind) return;
    DropEmitter();
    // A kind outside the table gives null here and leaves no emitter. Kind 0 means silence only
    // while slot 0 holds no data.
    if (const PlixEffectData* data = GetKindData(kind); data != nullptr && GetNode() != nullptr) {
        KaMatrix identity;
        KaMatrixIdentity(&identity);
        m_Emitter = new PlixEmitter(0, data, kSandTyrannusGroundLinger);
        m_Emitter->SetDrawLayer(kPlixDefaultLayer);
        m_Emitter->Start();
        auto* node = new SceneNode(GetNode(), identity);
        node->Attach(m_Emitter);
        // The creating reference to the node ends here, while the emitter's is kept for
        // DropEmitter.
        node->Release();
        m_Emitter->SetTimeRate(kSandTyrannusGroundRateSet, SandTyrannusGroundRate());
    }
    m_LastKind = kind;
}

void SandTyrannus_SpawnFootDust(EntityObj* boss, int32_t bone, int32_t foot) {
    if (boss == nullptr || boss->GetNode() == nullptr) return;
    const bool even = foot % 2 == 0;
    const KaVector offset = even ? KaVector{4.0f, 3.0f, 0.0f, 1.0f} : KaVector{-4.0f, -3.0f, 0.0f, 1.0f};
    auto* binder = new EntityNodeBinder(boss, bone, offset, SceneNodeRotation{});
    const KaVector scale{1.0f, 1.0f, 1.0f, 1.0f};
    PlixEmitter* dust = nullptr;
    PlixEmitter_Create(&dust, 0, DataMgr_GetCameraMotion(kCommonEffectBank, kSandTyrannusFootDustEffect),
                       kSandTyrannusDustLinger, binder, kSandTyrannusDustLayer, scale, 0.0f);
    if (dust != nullptr) {
        dust->SetLifeTime(kSandTyrannusDustLife);
        dust->Release();
    }
    // The binder has to outlive PlixEmitter_Create, so it is released only now.
    binder->Release();
    // The step sounds even when no dust emitter was created.
    SoundMgr_PlaySE(kSandTyrannusStepSounds[KaMathRandInt(2) == 0 ? 0 : 1], kSandTyrannusStepVolume);
}
