/*
 * Steps through a list of timed keys and writes the resulting x, y, z, w into one vertex entry.
 * The constructor checks the record and settles a starting value and the total length; Apply then
 * finds the key for m_Elapsed, lets KeyValue refresh m_CurrentValue and combines it with
 * m_PreviousValue as the key's approach says. m_PreviousFrame remembers the last current key, so
 * that on a change the old value moves to m_PreviousValue before the new one is fetched.
 */
#include "effect/behaviour/mom_vertex.h"

#include <cstring>

#include "effect/behaviour/qmx_momentum_record.h"
#include "effect/core/essence/esc_matrix.h"
#include "effect/core/qmx_math.h"
#include "effect/core/qmx_random.h"

namespace {

constexpr float kVertexMinDuration = 1e-7f;
constexpr float kVertexMinTotal = 0.01f;

// Copies the bits unchanged rather than converting the number: 0x3F800000 becomes 1.0f.
float VertexWord(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

}  // namespace

MomVertex::MomVertex(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount)
    : QmxMomentum(node, record, essences, essenceCount) {
    SetTag(VoMakeTag("MMTR"));
    qmx::mom::RecordAccess access(this, node);
    m_Params = access.Block<MomVertexParams>("vertex record");
    m_Vertex = static_cast<EscVertex*>(FindEssence(EscVertex::kTypeId));
    if (m_Params == nullptr || m_Vertex == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    if (m_Params->keyCount < 1) {
        access.Refuse("key count", "is below 1");
        return;
    }
    // Durations are raised in the record itself, so the keys are written through.
    m_Keys = const_cast<MomVertexKey*>(access.Array(m_Params->keys, m_Params->keyCount, "key array"));
    if (access.Refused()) return;

    const int32_t count = m_Params->keyCount;
    // The first key is approached from the last key's value, as if the list had just wrapped. A
    // first key shorter than 0.01 supplies the starting value itself.
    const int32_t start = m_Keys[0].duration < kVertexMinTotal ? 0 : count - 1;
    KeyValue(node, start, true);
    std::memcpy(m_PreviousValue, m_CurrentValue, sizeof m_PreviousValue);
    float total = 0.0f;
    for (int32_t k = 0; k < count; ++k) {
        // The negated test also catches a NaN duration, for which >= is false.
        if (!(m_Keys[k].duration >= kVertexMinDuration)) m_Keys[k].duration = kVertexMinDuration;
        total += m_Keys[k].duration;
    }
    // The wrapping loop in Apply subtracts the total until the clock is below it, and would not
    // end with a total of zero.
    m_Total = total < kVertexMinTotal ? kVertexMinTotal : total;
}

void MomVertex::KeyValue(QmxQuimbel* node, int32_t k, bool draw) {
    const MomVertexKey& key = m_Keys[k];
    // Only the fixed kind writes w; the others leave what an earlier fixed key stored, or the
    // initial zero.
    switch (key.kind) {
        case 1:
        case 2:
            if (draw) {
                const int32_t seed = (key.kind == 1 ? QmxMomGetSeedA(node) : QmxMomGetSeedB(node)) & 0xFF;
                for (int i = 0; i < 3; ++i) m_CurrentValue[i] = QmxTableRandRange(seed + i, key.value[i], key.upper[i]);
            }
            break;
        case 3:
            if (draw) {
                for (int i = 0; i < 3; ++i) m_CurrentValue[i] = QmxRandFloatRange(key.value[i], key.upper[i]);
            }
            break;
        case 4:
            for (int i = 0; i < 3; ++i) m_CurrentValue[i] = QmxRandFloatRange(key.value[i], key.upper[i]);
            break;
        default:
            for (int i = 0; i < 3; ++i) m_CurrentValue[i] = key.value[i];
            m_CurrentValue[3] = VertexWord(key.w);
            break;
    }
}

void MomVertex::Apply(QmxQuimbel* node, QmxMatrix*, int32_t*) {
    if (IsFailed()) return;
    const int32_t count = m_Params->keyCount;
    float v[4];
    if (count == 1) {
        // m_Current stays -1 with a single key, so draw is false here and kinds 1 to 3 keep the
        // value drawn in the constructor.
        KeyValue(node, 0, m_Current != m_PreviousFrame);
        m_PreviousFrame = m_Current;
        std::memcpy(v, m_CurrentValue, sizeof v);
    } else if (m_Elapsed >= m_Total && m_Params->loop == 0) {
        m_Current = count - 1;
        const MomVertexKey& last = m_Keys[count - 1];
        for (int i = 0; i < 3; ++i) v[i] = last.value[i];
        v[3] = VertexWord(last.w);
    } else {
        // Looping keeps the clock itself below the total, so the reduction stays short and the
        // clock keeps its precision however long the node lives.
        while (m_Elapsed >= m_Total) m_Elapsed -= m_Total;
        float t = m_Elapsed;
        int32_t k = 0;
        // With durations 10, 5 and 15, an elapsed 12 leaves t = 2 in key 1, which is 0.4 of its
        // length. Keys at the minimum duration are passed over even at t = 0, but the last key
        // never is.
        while (k < count - 1 && (m_Keys[k].duration <= t || m_Keys[k].duration <= kVertexMinDuration)) {
            t -= m_Keys[k].duration;
            ++k;
        }
        m_Current = k;
        const bool changed = m_Current != m_PreviousFrame;
        if (changed) std::memcpy(m_PreviousValue, m_CurrentValue, sizeof m_PreviousValue);
        KeyValue(node, k, changed);
        m_PreviousFrame = m_Current;
        const MomVertexKey& key = m_Keys[k];
        if (key.approach == 0) {
            std::memcpy(v, m_PreviousValue, sizeof v);
        } else if (key.approach == 1) {
            float u = t / key.duration;
            if (u > 1.0f) u = 1.0f;
            for (int i = 0; i < 3; ++i) v[i] = QmxLerp(m_PreviousValue[i], m_CurrentValue[i], u);
            // w goes with the key being approached.
            v[3] = m_CurrentValue[3];
        } else {
            std::memcpy(v, m_CurrentValue, sizeof v);
        }
        m_Elapsed += 1.0f;
    }
    std::memcpy(m_Written, v, sizeof v);
    m_Vertex->SetPosition(m_Params->entry, v);
}
