// The effect unit pool: ready effect players for the most frequent effect data sets, built once at
// boot and lent to effects, which hand them back when they are destroyed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "vfx/effect/effect_data.h"

class PlixomenForester;

class EffectUnit {
public:
    // Builds the player (joint index -1) and adds the data without starting it; no player for null
    // data.
    explicit EffectUnit(const PlixEffectData* data);
    virtual ~EffectUnit();
    EffectUnit(const EffectUnit&) = delete;
    EffectUnit& operator=(const EffectUnit&) = delete;

    const PlixEffectData* GetData() const { return m_Data; }
    PlixomenForester* GetForester() const { return m_Forester; }

private:
    const PlixEffectData* m_Data;
    PlixomenForester* m_Forester = nullptr;
};

class EffectUnitPool;

// Puts a lent unit back into its pool.
struct EffectUnitReturn {
    EffectUnitPool* pool = nullptr;
    void operator()(EffectUnit* unit) const;
};
using EffectUnitHandle = std::unique_ptr<EffectUnit, EffectUnitReturn>;

class EffectUnitPool {
public:
    EffectUnitPool();
    // Deletes every unit still held.
    ~EffectUnitPool();
    EffectUnitPool(const EffectUnitPool&) = delete;
    EffectUnitPool& operator=(const EffectUnitPool&) = delete;

    void AddUnits(int32_t count, const PlixEffectData* data);
    // The first unit of the data, moved out; empty when none is held for it.
    EffectUnitHandle Take(const PlixEffectData* data);
    // After the units already held for its data, so that they are lent in rotation.
    void Return(EffectUnit* unit);

    size_t CountUnits() const { return m_Units.size(); }
    size_t CountUnits(const PlixEffectData* data) const { return m_Units.count(data); }
    // The units of one data in lending order.
    template <class F>
    void ForEachUnit(const PlixEffectData* data, F&& f) const {
        auto range = m_Units.equal_range(data);
        for (auto it = range.first; it != range.second; ++it) f(it->second.get());
    }

private:
    std::multimap<const PlixEffectData*, std::unique_ptr<EffectUnit>> m_Units;
    bool m_ReportedEmpty = false;
};

extern EffectUnitPool* g_EffectUnitPool;

struct EffectUnitPoolRow {
    int32_t commonEffect;  // entry of the common effect bank
    int32_t units;
};
inline constexpr EffectUnitPoolRow kEffectUnitPoolRows[] = {
    {165, 240}, {170, 12}, {155, 40}, {166, 4},  {149, 4},  {150, 2},  {140, 12},
    {139, 12},  {396, 24}, {182, 6},  {254, 10}, {202, 20}, {112, 30}, {47, 5},
    {210, 15},  {251, 10}, {231, 10}, {250, 5},  {200, 5},
};
inline constexpr int32_t kCommonEffectBank = 2;

// Builds the pool over the common effect bank's rows; nothing while one exists.
void EffectUnitPool_Create();
// 0 without a pool, else deletes it with every unit it holds and returns 1.
int32_t EffectUnitPool_Destroy();
// A unit for the data, or an empty handle (no pool, data not pooled, or every unit lent).
EffectUnitHandle EffectUnitPool_Take(const PlixEffectData* data);
