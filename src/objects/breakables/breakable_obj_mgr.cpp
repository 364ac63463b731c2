/*
 * Keeps the placed props grouped by script id and holds one reference to each until it is dead,
 * removed, or the manager goes. Script-facing calls look up an id's list and forward to its props,
 * while a wave pass walks every list, hits what is in reach and pays for what has no HP left.
 * Props marked dead stay listed until the next Main, so other passes can still meet them.
 */
#include "objects/breakables/breakable_obj_mgr.h"

#include "enemy/special_weapon_module.h"
#include "game/script_mgr.h"
#include "objects/breakables/breakable_obj.h"
#include "objects/common/object_math.h"
#include "player/player_mgr_services.h"

BreakableObjMgr* g_BreakableObjMgr = nullptr;

namespace {

constexpr int32_t kSignalSceneEnded = 6;

}  // namespace

BreakableObjMgr::BreakableObjMgr(MlTask* parent) : MlTask(parent) {
    ScriptMgr_AddSignalListener(ScriptMgr::SignalListener(this, &BreakableObjMgr::OnScriptSignal));
    g_BreakableObjMgr = this;
}

// Props are only released here, without the dead mark or scene removal that Finish gives them. The
// listener is rebuilt from the same object and method so that it matches the one registered in the
// constructor.
BreakableObjMgr::~BreakableObjMgr() {
    if (g_BreakableObjMgr == this) g_BreakableObjMgr = nullptr;
    ScriptMgr_RemoveSignalListener(ScriptMgr::SignalListener(this, &BreakableObjMgr::OnScriptSignal));
    for (auto& [id, list] : m_Lists) {
        for (BreakableObj* prop : list) prop->Release();
    }
    m_Lists.clear();
}

void BreakableObjMgr::Main() {
    for (auto& [id, list] : m_Lists) {
        PropList kept;
        kept.reserve(list.size());
        for (BreakableObj* prop : list) {
            if (prop->IsDead()) {
                prop->Release();
            } else {
                kept.push_back(prop);
            }
        }
        // Survivors keep their insertion order, and an emptied list stays under its id.
        list.swap(kept);
    }
}

void BreakableObjMgr::Add(BreakableObj* prop) {
    if (prop == nullptr) return;
    prop->Setup();
    m_Lists[prop->GetId()].push_back(prop);
}

void BreakableObjMgr::Break(int32_t id, int32_t stage) {
    // Iterates a copy, since a prop's Break may lead to Add or Remove, which would invalidate
    // iterators into the live list.
    const PropList list = ListOf(id);
    for (BreakableObj* prop : list) prop->Break(stage);
}

void BreakableObjMgr::Finish(BreakableObj* prop) {
    prop->SetDead();
    prop->RemoveFromScene();
    prop->Release();
}

void BreakableObjMgr::Remove(int32_t id) {
    PropList list;
    // The list is emptied before any prop is finished, so code run by Finish no longer finds these
    // props under the id.
    list.swap(ListOf(id));
    for (BreakableObj* prop : list) Finish(prop);
}

void BreakableObjMgr::SetEnableDamageByEnergyWave(int32_t id, bool enable) {
    for (BreakableObj* prop : ListOf(id)) prop->SetWaveDamageEnabled(enable ? 1 : 0);
}

void BreakableObjMgr::SetSpecialWeaponTag(int32_t id, int32_t kind, float carryTime, float value) {
    for (BreakableObj* prop : ListOf(id)) {
        if (SpecialWeaponModule* module = prop->GetSpecialWeaponModule()) module->SetItem(1, kind, carryTime, value);
    }
}

void BreakableObjMgr::ApplyExplosionWave(int32_t player, float x, float y, float z, float radius, int32_t kind,
                                         float damage, float push, float extra, int32_t* budget) {
    const D3DXVECTOR3 centre(x, y, z);
    // Copies: a hit may add or finish props.
    const std::map<int32_t, PropList> lists = m_Lists;
    for (const auto& [id, list] : lists) {
        for (BreakableObj* prop : list) {
            if (prop->IsDead() || !prop->IsWaveDamageEnabled()) continue;
            D3DXVECTOR3 at;
            prop->GetPosition(&at);
            D3DXVECTOR3 d(at.x - centre.x, at.y - centre.y, at.z - centre.z);
            // The bound is strict: with radius 5, a prop exactly 5 away is not hit.
            if (!(radius > VectorLength(d))) continue;
            // The budget limits no hits, only the flag: with 2 left and three props in reach, the
            // third is flagged but still gets OnWaveHit. A null budget flags every prop reached.
            if (budget != nullptr && *budget > 0) {
                --*budget;
            } else {
                prop->SetWaveBudgetExhausted();
            }
            D3DXVECTOR3 direction;
            VectorNormalized(d, &direction);
            prop->OnWaveHit(direction, kind, damage, push, extra);
        }
        for (BreakableObj* prop : list) {
            // Distance is not tested here, so a prop at 0 HP outside the radius is also paid,
            // unless its score was already given.
            if (prop->GetHp() > 0.0f || prop->IsWaveScoreGiven()) continue;
            prop->SetWaveScoreGiven();
            PlayerMgr_Command(player, breakables::kCmdAddScore, prop->GetScore(), breakables::kScoreCategory, 0);
            PlayerMgr_Command(player, breakables::kCmdCountKill, prop->GetScore(), 0, 0);
        }
    }
}

void BreakableObjMgr::OnScriptSignal(int32_t signal) {
    if (signal != kSignalSceneEnded) return;
    std::map<int32_t, PropList> lists;
    lists.swap(m_Lists);
    for (auto& [id, list] : lists) {
        for (BreakableObj* prop : list) Finish(prop);
    }
}
