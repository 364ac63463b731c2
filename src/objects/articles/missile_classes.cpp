/*
 * Lets a script choose a missile's explosion: CallProc stores a type or a custom effect, and
 * Explode later turns that choice into a blast before the missile vanishes.
 */
#include "objects/articles/missile_classes.h"

#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "script/constants/script_ex_param.h"
#include "vfx/effect/effect_unit_pool.h"

namespace {

constexpr int32_t kSandBlastEffect = 255;
constexpr int32_t kExplodeBlastEffect = 233;

}  // namespace

void MissileExplodeTyped::CallProc(int32_t proc) {
    if (proc != objects::ARTICLE_PROC_EXPLODE_TYPE) return;
    const int32_t count = GetScriptExParamNum();
    // Parameters are numbered from 1. Any count other than one or two leaves the earlier choice
    // unchanged.
    if (count == 1) {
        SetExplodeType(GetScriptExParam(1));
    } else if (count == 2) {
        SetExplodeType(objects::ARTICLE_EXPLODE_TYPE_SPECIAL_PFB);
        m_CustomEffect = DataMgr_GetCameraMotion(GetScriptExParam(1), GetScriptExParam(2));
    }
}

const PlixEffectData* MissileOrnamental::SelectedBlastEffect() const {
    switch (GetExplodeType()) {
        case objects::ARTICLE_EXPLODE_TYPE_NULL:
            return nullptr;
        case objects::ARTICLE_EXPLODE_TYPE_SPECIAL_PFB:
            return GetCustomEffect();
        case objects::ARTICLE_EXPLODE_TYPE_SAND:
            // Sand needs hit points left; a missile that was shot down falls through to the
            // ordinary blast.
            if (GetHp() > 0.0f) return DataMgr_GetCameraMotion(kCommonEffectBank, kSandBlastEffect);
            [[fallthrough]];
        default:
            return DataMgr_GetCameraMotion(kCommonEffectBank, kExplodeBlastEffect);
    }
}

void MissileOrnamental::Explode() {
    if (IsDestroyed()) return;
    const PlixEffectData* effect = SelectedBlastEffect();
    // Without an effect or a wave source the missile still vanishes, only silently.
    if (effect != nullptr && GetEnergyWaveSource() != 0) {
        SpawnBlastEffect(effect);
        PlayBlastSound();
    }
    Vanish();
}
