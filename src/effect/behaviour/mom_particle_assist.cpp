/*
 * Adjusts one particle at a time: its colour, its two size factors and the sheet rectangle of its
 * cell. The constructor prepares the record once, clamping key durations and summing them, and
 * ApplyToParticle then runs the colour, scale and cell steps whose mode is above 0. Colour and
 * scale are worked out afresh from the particle's age on each call, whereas the cell number and
 * its timer are kept in the particle, so one object can serve many particles.
 */
#include "effect/behaviour/mom_particle_assist.h"

#include <algorithm>

#include "effect/behaviour/mom_matrix_math.h"
#include "effect/behaviour/qmx_momentum_record.h"
#include "effect/core/qmx_material.h"
#include "effect/core/qmx_math.h"
#include "effect/core/qmx_random.h"
#include "effect/scene/qmx_easing.h"
#include "effect/scene/qmx_particle_records.h"

namespace {

constexpr float kAssistMinDuration = 1e-7f;
constexpr float kAssistMinTotal = 0.01f;
// Loop and life spread mean the same for colours and scales; other modes above 0 play the keys
// once and then hold the last one.
constexpr int32_t kAssistLoop = 2;
constexpr int32_t kAssistLifeSpread = 3;
constexpr int32_t kAssistCellHold = 1;
constexpr int32_t kAssistCellLoop = 2;
constexpr int32_t kAssistCellByLife = 3;
constexpr int32_t kAssistCellRandom = 10;

// Clamps the durations in the record itself and returns their sum (at least 0.01).
template <class Key>
float AssistNormalise(const Key* keys, int32_t count) {
    float total = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        auto& key = const_cast<Key&>(keys[i]);
        if (!(key.duration >= kAssistMinDuration)) key.duration = kAssistMinDuration;
        total += key.duration;
    }
    return std::max(total, kAssistMinTotal);
}

// The key current at t along the durations (t reduced by the keys passed); the last key when
// none holds t.
template <class Key>
int32_t AssistWalk(const Key* keys, int32_t count, float* t) {
    for (int32_t i = 0; i < count; ++i) {
        const float d = keys[i].duration;
        // A key at the minimum duration is passed over, so it is not picked here. With durations 2
        // and 3, t = 4 gives key 1 with t = 2.
        if (d > *t && d > kAssistMinDuration) return i;
        *t -= d;
    }
    return count - 1;
}

// The key current at t when count - 1 steps of life / (count - 1) share the life (from key 1).
int32_t AssistSpread(int32_t count, float s, float* t) {
    // Step i runs from key i - 1 to key i, so count must be at least 2. With five keys and life 8
    // a step is 2, and age 5 gives key 3 with t = 1.
    int32_t i = 1;
    while (i < count - 1 && s <= *t) *t -= s, ++i;
    return i;
}

}  // namespace

MomParticleAssist::MomParticleAssist(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount)
    : QmxMomentum(node, record, essences, essenceCount) {
    SetTag(VoMakeTag("MPTS"));
    qmx::mom::RecordAccess access(this, node);
    m_Params = access.Block<MomParticleAssistParams>("parameter block");
    if (m_Params == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    m_ColorKeys = access.Array(m_Params->colorKeys, m_Params->colorCount, "colour keys");
    m_ScaleKeys = access.Array(m_Params->scaleKeys, m_Params->scaleCount, "scale keys");
    if (access.Refused()) return;
    auto& params = const_cast<MomParticleAssistParams&>(*m_Params);
    if (params.rows <= 0) params.rows = params.columns;
    // Without columns the cell numbers cannot be laid out: only the cell animation is skipped.
    m_CellsValid = params.columns > 0;
    if (m_CellsValid) {
        m_Width = 1.0f / float(params.columns);
        m_Height = 1.0f / float(params.rows);
    }
    m_ColorTotal = AssistNormalise(m_ColorKeys, params.colorCount);
    m_ScaleTotal = AssistNormalise(m_ScaleKeys, params.scaleCount);
}

uint32_t MomParticleAssist::ColorValue(const MomAssistColorKey& key, float age) const {
    if (key.kind == 4) return QmxRandomColor(key.colorB, key.colorA);
    if (key.kind != 5) return key.colorA;
    const float period = std::max(key.period, 0.0f);
    // Period 2 at age 3 gives 180 degrees; a period of 0 or less stays at 0 degrees and avoids the
    // division.
    const float degrees = period > 0.0f ? QmxFmod(age, period) / period * 360.0f : 0.0f;
    return QmxWaveColor(key.colorB, key.colorA, qmx::mom::DegreesToAngle(degrees));
}

uint32_t MomParticleAssist::ColorOf(const _qdtParticleItem& particle) {
    const int32_t count = m_Params->colorCount;
    const int32_t last = count - 1;
    const float age = particle.age;
    if (count == 1) {
        m_Current = 0;
        return ColorValue(m_ColorKeys[0], age);
    }
    float t = age;
    if (m_Params->colorMode == kAssistLifeSpread) {
        const float life = particle.limit;
        if (t >= life) {
            m_Current = last;
            return m_ColorKeys[last].colorA;
        }
        m_Current = AssistSpread(count, life / float(last), &t);
    } else {
        if (t >= m_ColorTotal) {
            if (m_Params->colorMode != kAssistLoop) {
                m_Current = last;
                return m_ColorKeys[last].colorA;
            }
            t = QmxFmod(t, m_ColorTotal);
        }
        m_Current = AssistWalk(m_ColorKeys, count, &t);
    }
    const MomAssistColorKey& key = m_ColorKeys[m_Current];
    // Key 0 eases from the last key, which joins the end of a loop to its start; a single pass
    // takes the same path.
    const MomAssistColorKey& previous = m_ColorKeys[m_Current == 0 ? last : m_Current - 1];
    // In this blend a kind 4 key draws at random only as the starting colour; as the goal it uses
    // colorA.
    const uint32_t own = key.kind == 5 ? ColorValue(key, age) : key.colorA;
    return QmxEasing(&key, ColorValue(previous, age), own, t, key.duration);
}

void MomParticleAssist::ScaleOf(const _qdtParticleItem& particle, float* sizeFactors) const {
    const int32_t count = m_Params->scaleCount;
    const int32_t last = count - 1;
    const MomAssistScaleKey* keys = m_ScaleKeys;
    // The last key is the result wherever no branch below replaces it: a particle past its life or
    // past the end of a single pass.
    float x = keys[last].x, y = keys[last].y;
    float t = particle.age;
    if (count == 1) {
        x = keys[0].x, y = keys[0].y;
    } else if (m_Params->scaleMode == kAssistLifeSpread) {
        const float life = particle.limit;
        if (t < life) {
            const float s = life / float(last);
            const int32_t i = AssistSpread(count, s, &t);
            const float f = s > 0.0f ? t / s : 1.0f;
            x = QmxLerp(keys[i - 1].x, keys[i].x, f), y = QmxLerp(keys[i - 1].y, keys[i].y, f);
        }
    } else if (t < m_ScaleTotal || m_Params->scaleMode == kAssistLoop) {
        if (t >= m_ScaleTotal) t = QmxFmod(t, m_ScaleTotal);
        const int32_t i = AssistWalk(keys, count, &t);
        const MomAssistScaleKey& previous = keys[i == 0 ? last : i - 1];
        // AssistWalk can fall back to the last key with t beyond its duration, hence the limit of
        // 1.
        const float f = std::min(t / keys[i].duration, 1.0f);
        x = QmxLerp(previous.x, keys[i].x, f), y = QmxLerp(previous.y, keys[i].y, f);
    }
    sizeFactors[0] *= x;
    sizeFactors[1] *= y;
}

void MomParticleAssist::CellOf(_qdtParticleItem* particle, float* rectangle) const {
    const MomParticleAssistParams& p = *m_Params;
    const int32_t last = p.lastCell;
    int32_t index = particle->cell;
    float& timer = particle->secondAge;
    if (index < 0) {
        const bool random = p.cellMode == kAssistCellRandom || p.randomStart != 0;
        index = random && last > 0 ? QmxRandInt(uint32_t(last)) : 0;
    } else {
        switch (p.cellMode) {
            case kAssistCellHold:
            case kAssistCellLoop:
                if (timer >= p.framesPerCell) {
                    ++index;
                    if (index > last) index = p.cellMode == kAssistCellHold ? last : 0;
                    // Taking off one cell time instead of resetting to 0 keeps the remainder: 5
                    // with framesPerCell 4 leaves 1. One call advances by one cell at most.
                    timer -= p.framesPerCell;
                }
                break;
            case kAssistCellByLife:
                // Age equal to the limit would give last + 1, so it is caught first. With lastCell
                // 3, age 1 of limit 2 gives cell 2.
                index = particle->age >= particle->limit
                            ? last
                            : int32_t(QmxFloor(float(last + 1) * particle->age / particle->limit));
                break;
            case kAssistCellRandom:
                if (timer >= p.framesPerCell) {
                    if (last <= 0) {
                        index = 0;
                    } else {
                        const int32_t r = QmxRandInt(uint32_t(last - 1));
                        timer -= p.framesPerCell;
                        // Steps over the current cell: at cell 1 of 0 to 3, draw 0 stays 0 while 1
                        // and 2 become 2 and 3.
                        index = r < index ? r : (r + 1 > last ? 0 : r + 1);
                    }
                }
                break;
            default: return;
        }
    }
    particle->cell = index;
    // An unknown mode can get here with a newly assigned first cell, which is kept, but the
    // rectangle stays untouched.
    if (p.cellMode != kAssistCellHold && p.cellMode != kAssistCellLoop && p.cellMode != kAssistCellByLife &&
        p.cellMode != kAssistCellRandom)
        return;
    // With 4 columns and 2 rows, cell 5 is column 1 of row 1: (0.25, 0.5) to (0.5, 1).
    rectangle[0] = float(index % p.columns) * m_Width;
    rectangle[1] = float(index / p.columns) * m_Height;
    rectangle[2] = rectangle[0] + m_Width;
    rectangle[3] = rectangle[1] + m_Height;
}

void MomParticleAssist::ApplyToParticle(_qdtParticleItem* particle, float* sizeFactors, float* rectangle) {
    if (IsFailed()) return;
    // The count test matters because an empty key list would make the last index -1.
    if (m_Params->colorMode > 0 && m_Params->colorCount > 0)
        particle->colour = QmxBlendColor(particle->colour, ColorOf(*particle), m_ColorKeys[m_Current].blendMode);
    if (m_Params->scaleMode > 0 && m_Params->scaleCount > 0) ScaleOf(*particle, sizeFactors);
    if (m_Params->cellMode > 0 && m_CellsValid) CellOf(particle, rectangle);
}
