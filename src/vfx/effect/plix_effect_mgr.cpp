/*
 * Keeps a numbered map of effects and holds one counted reference for each non-null entry.
 * Register adds an entry, and Main, Remove and RemoveAll take entries out, each removing the
 * effect from the scene before giving up the reference. The constructor publishes the manager
 * through a global pointer and installs the game-call target; the destructor undoes both.
 */
#include "vfx/effect/plix_effect_mgr.h"

#include <new>

#include "app/frame_timer.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/effect/plix_effect_game_target.h"

PlixEffectMgr* g_PlixEffectMgr = nullptr;

namespace {
PlixEffectGameTarget g_GameTarget;
}  // namespace

PlixEffectMgr::PlixEffectMgr(MlTask* parent) : MlTask(parent) {
    g_PlixEffectMgr = this;
    PlixEffect_SetGameCalls(&g_GameTarget);
}

PlixEffectMgr::~PlixEffectMgr() {
    // Runs while the global pointer is still set, because destroying an effect may reach this
    // manager.
    RemoveAll();
    if (g_PlixEffectMgr == this) {
        g_PlixEffectMgr = nullptr;
        PlixEffect_SetGameCalls(nullptr);
    }
}

void PlixEffectMgr::Main() {
    MlTask::Main();
    for (auto it = m_Effects.begin(); it != m_Effects.end();) {
        PlixEffect* effect = it->second;
        // An expired life drops the effect regardless of auto-remove; merely being finished does
        // so only with the flag set. Null entries stay.
        if (effect == nullptr ||
            !(effect->IsLifeOver() || (effect->IsFinished() && effect->m_AutoRemove != 0))) {
            ++it;
            continue;
        }
        it = m_Effects.erase(it);
        effect->RemoveFromScene();
        effect->Release();
    }
}

int32_t PlixEffectMgr::Register(PlixEffect* effect) {
    // A null effect is still stored and uses up a number; the other methods skip such entries.
    if (effect != nullptr) effect->Grab();
    m_Effects[++m_LastNumber] = effect;
    return m_LastNumber;
}

void PlixEffectMgr::Remove(int32_t number) {
    auto it = m_Effects.find(number);
    if (it == m_Effects.end()) return;
    PlixEffect* effect = it->second;
    // The entry goes first, so code reached from the calls below no longer finds this number.
    m_Effects.erase(it);
    if (effect == nullptr) return;
    effect->Stop();
    effect->RemoveFromScene();
    effect->Release();
}

void PlixEffectMgr::RemoveAll() {
    // Taken out first: a release may destroy an effect whose destruction reaches this manager.
    std::map<int32_t, PlixEffect*> effects;
    effects.swap(m_Effects);
    for (auto& [number, effect] : effects) {
        if (effect == nullptr) continue;
        effect->RemoveFromScene();
        effect->Release();
    }
}

PlixEffect* PlixEffectMgr::Find(int32_t number) const {
    auto it = m_Effects.find(number);
    return it != m_Effects.end() ? it->second : nullptr;
}

PlixEffectMgr* PlixEffectMgr_Create(MlTask* parent) {
    // Null means either that a manager already exists or that the allocation failed.
    if (g_PlixEffectMgr != nullptr) return nullptr;
    return new (std::nothrow) PlixEffectMgr(parent);
}

void PlixEffectMgr_SetTimeScaler(int32_t number, const Speeder* speeder) {
    PlixEffect* effect = g_PlixEffectMgr != nullptr ? g_PlixEffectMgr->Find(number) : nullptr;
    // A null speeder is ignored, which keeps the effect's current scaler; PlixEmitter dereferences
    // it without a test.
    if (effect != nullptr && speeder != nullptr) effect->m_TimeScaler = speeder;
}

void PlixEffectMgr_SetIgnoreGameSpeed(int32_t number, bool ignore) {
    if (ignore) {
        PlixEffectMgr_SetTimeScaler(number, SpeederNOGS::GetInstance());
    } else {
        PlixEffectMgr_SetTimeScaler(number, SpeederGS::Instance());
    }
}
