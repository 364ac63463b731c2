/*
 * Implements the effect functions of stage scripts. The three numbered create calls meet in one
 * helper, which checks that creation is allowed, builds the effect under the scene root and
 * registers it with the effect manager. Later calls look the number up there and change the effect
 * found. The rest covers the unnumbered teleport effect, the near cull distance and a log line for
 * heap use.
 */
#include "vfx/effect/plix_effect_script.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "effect/core/qmx_heap.h"
#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "script/api/script_caps.h"
#include "script/check/check_stage_script_mgr.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_create.h"
#include "vfx/effect/plix_effect_mgr.h"

namespace {

// The pointer is borrowed from the manager: use it at once and do not release it.
PlixEffect* Numbered(int32_t number) {
    return g_PlixEffectMgr != nullptr ? g_PlixEffectMgr->Find(number) : nullptr;
}

// A started effect on a new node under the scene root; null without a scene.
PlixEffect* CreateUnderRoot(int32_t bank, int32_t index, const KaVector& position,
                            const SceneNodeRotation& rotation) {
    SceneNode* root = SceneMgr_GetRootNode();
    // Tested before the node is built, so a missing scene leaves nothing behind.
    if (root == nullptr) return nullptr;
    auto* node = new SceneNode(root, position, rotation);
    PlixEffect* effect = nullptr;
    // Starts at once, as the delay is 0. The reference received in `effect` passes on to the
    // caller of this helper, who must release it.
    PlixEffect_Create(&effect, 0, DataMgr_GetCameraMotion(bank, index), node, 11,
                      KaVector{1.0f, 1.0f, 1.0f, 1.0f}, 0.0f);
    node->Release();
    return effect;
}

// A null `scale` leaves the 1,1,1 given at creation. Every refusal returns -1, which can never be
// a real number because the manager counts from 1.
int32_t CreateNumbered(int32_t bank, int32_t index, float x, float y, float z, float rx, float ry, float rz,
                       const KaVector* scale, float life, float speed) {
    if (CheckStageScriptMgr_IsEnabled()) {
        CheckStageScriptMgr_CheckBankLoaded(bank);
        return -1;
    }
    // Without the manager no handle could reach the effect again: nothing is created.
    if (g_PlixEffectMgr == nullptr) return -1;
    // The cap is measured against the live effects of the whole program, not just the numbered
    // ones.
    if (!ScriptCaps_Admit(ScriptCreation::Effect, "SceneCreateEffect", PlixEffect::GetLiveCount())) return -1;
    const SceneNodeRotation rotation{PlixEffect_DegreesToAngle(rx, "SceneCreateEffect", "rx"),
                                     PlixEffect_DegreesToAngle(ry, "SceneCreateEffect", "ry"),
                                     PlixEffect_DegreesToAngle(rz, "SceneCreateEffect", "rz")};
    PlixEffect* effect = CreateUnderRoot(bank, index, KaVector{x, y, z, 1.0f}, rotation);
    if (effect == nullptr) return -1;
    effect->m_AutoRemove = 1;
    if (scale != nullptr) effect->SetScale(*scale);
    effect->SetLifeTime(life);
    effect->m_TimeScale = speed;
    // Registering takes the manager's own reference, so the local one can be dropped right after.
    // Life and speed are set before that, while the pointer is certain to be valid.
    const int32_t number = g_PlixEffectMgr->Register(effect);
    effect->Release();
    return number;
}

// Each field is an int before it meets its %d: the size itself is wider than int on 64-bit.
int HeapSizeField(uint64_t value) {
    // Clamps to 2147483647 instead of letting a larger value wrap to a negative number.
    return static_cast<int>(std::min<uint64_t>(value, static_cast<uint64_t>(INT32_MAX)));
}

}  // namespace

int32_t SceneCreateEffect(int32_t bank, int32_t index, float x, float y, float z, float life, float speed) {
    return CreateNumbered(bank, index, x, y, z, 0.0f, 0.0f, 0.0f, nullptr, life, speed);
}

int32_t SceneCreateEffectRot(int32_t bank, int32_t index, float x, float y, float z, float rx, float ry,
                             float rz, float life, float speed) {
    return CreateNumbered(bank, index, x, y, z, rx, ry, rz, nullptr, life, speed);
}

int32_t SceneCreateEffectRotScale(int32_t bank, int32_t index, float x, float y, float z, float rx, float ry,
                                  float rz, float sx, float sy, float sz, float life, float speed) {
    const KaVector scale{sx, sy, sz, 1.0f};
    return CreateNumbered(bank, index, x, y, z, rx, ry, rz, &scale, life, speed);
}

// The effect is never registered, so no script call can change its speed or remove it later, and
// checker mode returns without checking a bank.
void SceneCreateTeleportEffect(float x, float y, float z, float speed) {
    if (CheckStageScriptMgr_IsEnabled()) return;
    if (!ScriptCaps_Admit(ScriptCreation::Effect, "SceneCreateTeleportEffect", PlixEffect::GetLiveCount())) return;
    PlixEffect* effect =
        CreateUnderRoot(kCommonEffectBank, kTeleportCommonEffect, KaVector{x, y, z, 1.0f}, {});
    if (effect == nullptr) return;
    // The three values are read only when at least three extra parameters were passed; otherwise
    // the scale stays 1.
    if (GetScriptExParamNum() > 2)
        effect->SetScale(KaVector{GetExParamNumber(1), GetExParamNumber(2), GetExParamNumber(3), 1.0f});
    effect->m_TimeScale = speed;
    effect->m_AutoRemove = 1;
    effect->Release();
}

void SceneEffectIgnoreGameSpeed(int32_t number, bool ignore) {
    PlixEffectMgr_SetIgnoreGameSpeed(number, ignore);
}

void SceneSetEffectSpeed(int32_t number, float speed) {
    if (PlixEffect* effect = Numbered(number)) effect->m_TimeScale = speed;
}

void PlixEffect_PauseEffect(int32_t number) {
    // Pausing overwrites the speed without saving it, so resuming takes SceneSetEffectSpeed with
    // the wanted value.
    if (PlixEffect* effect = Numbered(number)) effect->m_TimeScale = 0.0f;
}

void PlixEffect_SetSortGroup(int32_t number, int32_t group) {
    if (PlixEffect* effect = Numbered(number)) {
        // The group is stored together with its switch; nothing here turns the switch off again.
        effect->m_SortGroupOn = 1;
        effect->m_SortGroup = group;
    }
}

void PlixEffect_StopCreateParticle(int32_t number) {
    // Only emission ends: the effect stays registered under its number, unlike with
    // SceneRemoveEffect.
    if (PlixEffect* effect = Numbered(number)) effect->StopEmission();
}

void SceneRemoveEffect(int32_t number) {
    if (g_PlixEffectMgr != nullptr) g_PlixEffectMgr->Remove(number);
}

void SceneRemoveEffectAll() {
    if (g_PlixEffectMgr != nullptr) g_PlixEffectMgr->RemoveAll();
}

void PlixEffect_ChangeZNearClip(float distance) {
    PlixEffect_SetNearCullDistance(distance);
}

void PlixEffect_ResetZNearClip() {
    PlixEffect_SetNearCullDistance(kPlixDefaultNearCull);
}

// 123456789 bytes ends in "123,456,789(117M)": the groups are decimal, while M counts units of
// 1048576 and drops the remainder.
std::string PlixEffect_FormatHeapSize(uint64_t bytes) {
    // With both clamped fields at ten digits the text takes 70 characters and a terminator, so it
    // fits.
    char text[96];
    std::snprintf(text, sizeof text, "Stage2-Scene3-PlixomenHeapCurUseSize : %3d,%03d,%03d(%3dM)",
                  HeapSizeField(bytes / 1000000u), HeapSizeField(bytes / 1000u % 1000u),
                  HeapSizeField(bytes % 1000u), HeapSizeField(bytes / 1048576u));
    return text;
}

void PlixEffect_LogCurPlixHeapSize() {
    QmxHeap* heap = QmxGetMainHeap();
    const int64_t inUse = heap != nullptr ? heap->GetBytesInUse() : 0;
    // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
    // unsigned value. Without a heap the line reports 0.
    VoPrintInfo("%s", PlixEffect_FormatHeapSize(static_cast<uint64_t>(std::max<int64_t>(inUse, 0))).c_str());
}
