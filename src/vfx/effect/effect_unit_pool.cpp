#include "vfx/effect/effect_unit_pool.h"

#include <new>

#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "vfx/effect/plixomen_forester.h"

EffectUnitPool* g_EffectUnitPool = nullptr;

EffectUnit::EffectUnit(const PlixEffectData* data) : m_Data(data) {
    if (data == nullptr) return;
    m_Forester = new PlixomenForester(-1);
    if (m_Forester != nullptr) PlixEffectData_AddTo(m_Forester, data);
}

EffectUnit::~EffectUnit() {
    delete m_Forester;
}

void EffectUnitReturn::operator()(EffectUnit* unit) const {
    if (unit == nullptr) return;
    if (pool != nullptr) {
        pool->Return(unit);
    } else {
        delete unit;
    }
}

EffectUnitPool::EffectUnitPool() {
    g_EffectUnitPool = this;
}

EffectUnitPool::~EffectUnitPool() {
    m_Units.clear();
    if (g_EffectUnitPool == this) g_EffectUnitPool = nullptr;
}

void EffectUnitPool::AddUnits(int32_t count, const PlixEffectData* data) {
    for (int32_t i = 0; i < count; ++i) m_Units.emplace(data, std::make_unique<EffectUnit>(data));
}

EffectUnitHandle EffectUnitPool::Take(const PlixEffectData* data) {
    if (data == nullptr) return EffectUnitHandle(nullptr, EffectUnitReturn{this});
    if (m_Units.empty()) {
        // Every unit is lent: the effect builds its own player.
        if (!m_ReportedEmpty) VoPrintWarning("no more EffectUnit object");
        m_ReportedEmpty = true;
        return EffectUnitHandle(nullptr, EffectUnitReturn{this});
    }
    auto it = m_Units.find(data);
    if (it == m_Units.end()) return EffectUnitHandle(nullptr, EffectUnitReturn{this});
    EffectUnit* unit = it->second.release();
    m_Units.erase(it);
    return EffectUnitHandle(unit, EffectUnitReturn{this});
}

void EffectUnitPool::Return(EffectUnit* unit) {
    // Idle, the unit runs no frame pass: what the effect left in it goes now, or an idle pool
    // would hold the primitives, essences and textures of the effects it served.
    if (PlixomenForester* forester = unit->GetForester()) forester->ResetForReuse();
    // emplace puts an equal key after those already there.
    m_Units.emplace(unit->GetData(), std::unique_ptr<EffectUnit>(unit));
}

void EffectUnitPool_Create() {
    if (g_EffectUnitPool != nullptr) return;
    auto* pool = new (std::nothrow) EffectUnitPool();
    if (pool == nullptr) return;
    for (const EffectUnitPoolRow& row : kEffectUnitPoolRows)
        pool->AddUnits(row.units, DataMgr_GetCameraMotion(kCommonEffectBank, row.commonEffect));
}

int32_t EffectUnitPool_Destroy() {
    if (g_EffectUnitPool == nullptr) return 0;
    delete g_EffectUnitPool;
    return 1;
}

EffectUnitHandle EffectUnitPool_Take(const PlixEffectData* data) {
    if (g_EffectUnitPool == nullptr) return EffectUnitHandle(nullptr, EffectUnitReturn{nullptr});
    return g_EffectUnitPool->Take(data);
}
