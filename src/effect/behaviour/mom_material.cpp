/*
 * Runs a list of colour keys on the node's material. The constructor reads the first key, draws
 * the colour it eases from and lets PlayAhead skip the start offset. Apply then computes the
 * current key's colour, steps the wave and key clocks, and blends, masks and writes the result.
 * Both PlayAhead and Apply hand a finished key to CompleteKey, which keeps its colour in
 * m_Previous and calls StartKey for the next one. Random colours stay in m_Cached until the next
 * draw, which for source 4 also happens in StepWave.
 */
#include "effect/behaviour/mom_material.h"

#include <utility>

#include "effect/behaviour/mom_matrix_math.h"
#include "effect/behaviour/qmx_momentum_record.h"
#include "effect/core/essence/esc_material.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_log.h"
#include "effect/core/qmx_material.h"
#include "effect/core/qmx_math.h"
#include "effect/core/qmx_random.h"
#include "effect/scene/qmx_easing.h"
#include "effect/scene/qmx_quimbel.h"

namespace {

constexpr float kMaterialMinLength = 1e-7f;
// Seeds of the construction's previous-colour draw are one past the key draws'.
constexpr int32_t kMaterialPreviousSeed = 1;

// Bit i of the channel mask names channel i: red, green, blue, alpha (shift in the ARGB word).
constexpr int32_t kMaterialChannelShift[4] = {16, 8, 0, 24};

// A minimum of -1 or less switches the random range off and gives the maximum itself.
float MaterialDraw(float maximum, float minimum) {
    return minimum > -1.0f ? QmxRandFloatRange(minimum, maximum) : maximum;
}

// Per channel a table byte between B's and A's channel; the bounds are ordered first.
uint32_t MaterialSeededColor(uint32_t a, uint32_t b, int32_t seed) {
    uint32_t result = 0;
    for (int32_t k = 0; k < 4; ++k) {
        const int32_t shift = kMaterialChannelShift[k];
        int32_t lo = int32_t((b >> shift) & 0xFFu);
        int32_t hi = int32_t((a >> shift) & 0xFFu);
        if (lo > hi) std::swap(lo, hi);
        // Adding 1 makes the upper bound reachable: with lo 10, hi 13 and table byte 6, 6 % 4 = 2
        // gives 12. Each channel reads the table at its own seed.
        const int32_t value = lo == hi ? lo : lo + QmxTableByte(seed + k) % (hi - lo + 1);
        result |= uint32_t(value) << shift;
    }
    return result;
}

bool MaterialRedraws(int32_t source) {
    return source >= 1 && source <= 4;
}

}  // namespace

// Only the low four bits of the mask count. Mask 8 takes alpha alone: base 0x80112233 and masked
// 0x40FFFFFF give 0x40112233.
uint32_t MomMaskChannels(uint32_t base, uint32_t masked, uint32_t mask) {
    if ((mask & 0xFu) == 0xFu) return masked;
    uint32_t result = base;
    for (int32_t k = 0; k < 4; ++k) {
        if ((mask & (1u << k)) == 0) continue;
        const uint32_t bits = 0xFFu << kMaterialChannelShift[k];
        result = (result & ~bits) | (masked & bits);
    }
    return result;
}

MomMaterial::MomMaterial(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount)
    : QmxMomentum(node, record, essences, essenceCount), m_Node(node) {
    SetTag(VoMakeTag("MMTR"));
    qmx::mom::RecordAccess access(this, node);
    m_Params = access.Block<MomMaterialParams>("parameter block");
    if (m_Params == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    // Key 0 and the last key are read from the start.
    if (m_Params->keyCount <= 0) {
        access.Refuse("key count", "is not positive");
        return;
    }
    m_Keys = access.Array(m_Params->keys, m_Params->keyCount, "key array");
    m_Material = static_cast<EscMaterial*>(FindEssence(EscMaterial::kTypeId));
    if (access.Refused() || m_Material == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    if (m_Params->combine != 0) {
        QmxQuimbel* other = m_Params->otherId < 0 ? node->GetParent() : node->FindByIdInTree(m_Params->otherId);
        if (other != nullptr) m_Other = static_cast<EscMaterial*>(other->FindEssence(EscMaterial::kTypeId, 0));
    }
    m_Hold = m_Params->holdTime;
    const uint32_t current = m_Material->GetColor();
    const MomColorKey& first = m_Keys[0];
    if (MaterialRedraws(first.source)) m_Cached = DrawColor(first, 0, current);
    const int32_t last = m_Params->keyCount - 1;
    // A first key with a length eases in from the last key's colour, as if the list had just
    // wrapped; without one it starts from its own. m_Period is still 0 here, so a source 5 key
    // counts with its wave at angle 0.
    const MomColorKey& before = first.lengthMax > kMaterialMinLength ? m_Keys[last] : first;
    m_Previous = DrawColor(before, kMaterialPreviousSeed, current);
    m_KeyLength = MaterialDraw(first.lengthMax, first.lengthMin);
    m_Period = MaterialDraw(first.periodMax, first.periodMin);
    PlayAhead(node);
}

uint32_t MomMaterial::DrawColor(const MomColorKey& key, int32_t seedOffset, uint32_t current) const {
    switch (key.source) {
        case 0: return key.colorA;
        case 1: return MaterialSeededColor(key.colorA, key.colorB, QmxMomGetSeedA(m_Node) + seedOffset);
        case 2: return MaterialSeededColor(key.colorA, key.colorB, QmxMomGetSeedB(m_Node) + seedOffset);
        case 3:
        case 4: return QmxRandomColor(key.colorB, key.colorA);
        case 5: return KeyColor(int32_t(&key - m_Keys), current);
        case 6: return current;
        default: return 0xFFFFFFFFu;
    }
}

uint32_t MomMaterial::KeyColor(int32_t index, uint32_t current) const {
    const MomColorKey& key = m_Keys[index];
    switch (key.source) {
        case 0: return key.colorA;
        case 1:
        case 2:
        case 3:
        case 4: return m_Cached;
        case 5: {
            // A period too short to divide by holds the wave at its start.
            const float degrees = m_Period > kMaterialMinLength ? m_WaveTime / m_Period * 360.0f : 0.0f;
            return QmxWaveColor(key.colorB, key.colorA, qmx::mom::DegreesToAngle(degrees));
        }
        case 6: return current;
        default: return 0xFFFFFFFFu;
    }
}

void MomMaterial::StartKey(uint32_t current) {
    const MomColorKey& key = m_Keys[m_Index];
    m_KeyLength = MaterialDraw(key.lengthMax, key.lengthMin);
    m_Period = MaterialDraw(key.periodMax, key.periodMin);
    m_WaveTime = 0.0f;
    if (MaterialRedraws(key.source)) m_Cached = DrawColor(key, 0, current);
}

// Callers set m_KeyTime before this call, as a loop back to key 0 overrides it with 0. The
// finished colour is read first because StartKey may replace m_Cached, the period and the wave
// time. Without a loop the index stays on the last key.
void MomMaterial::CompleteKey(uint32_t current) {
    m_Previous = KeyColor(m_Index, current);
    m_LastIndex = m_Index;
    if (m_Index + 1 < m_Params->keyCount) {
        ++m_Index;
    } else if (m_Params->loop != 0) {
        m_Index = 0;
        m_KeyTime = 0.0f;
    } else {
        m_Ended = true;
        return;
    }
    StartKey(current);
}

void MomMaterial::StepWave(const MomColorKey& key) {
    const float step = m_Node->GetTimeScale();
    if (key.source == 4) {
        m_WaveTime += step;
        if (m_Period > kMaterialMinLength && m_WaveTime >= m_Period) {
            // The overshoot is carried over, so a period of 10 passed at 10.5 goes on from 0.5.
            m_WaveTime = QmxFmod(m_WaveTime, m_Period);
            m_Cached = QmxRandomColor(key.colorB, key.colorA);
        }
    } else if (key.source == 5) {
        m_WaveTime += step;
        if (m_Period > kMaterialMinLength) m_WaveTime = QmxFmod(m_WaveTime, m_Period);
    }
}

void MomMaterial::PlayAhead(QmxQuimbel* node) {
    float remaining = m_Params->startOffset;
    if (m_Params->timeSource != 0) remaining += QmxMomGetTime(node, m_Params->timeSource, 0.0f);
    const float step = node->GetTimeScale();
    // With a time scale of 0 or below the key time cannot advance: nothing is played ahead.
    if (!(step > 0.0f)) return;
    const uint32_t current = m_Material->GetColor();
    int32_t steps = 0;
    // Each finished key takes its length off the remainder. A remainder of 25 over three keys of
    // length 10 at step 1 drops to 15, then 5, and play stops in the third key at time 5.
    while (remaining > m_KeyTime && !m_Ended) {
        // Looping keys of length 0 take nothing off the remainder, so this cap may be all that
        // ends the loop.
        if (steps++ == kMaxPlayAheadSteps) {
            QmxLogPrintf("MomMaterial: behaviour %d: play-ahead cut at %d steps\n", GetMomentumId(),
                         kMaxPlayAheadSteps);
            break;
        }
        m_KeyTime += step;
        if (m_KeyLength < m_KeyTime) {
            const float completed = m_KeyLength;
            m_KeyTime = step;
            CompleteKey(current);
            remaining -= completed;
        }
    }
}

void MomMaterial::Apply(QmxQuimbel* node, QmxMatrix*, int32_t*) {
    const uint32_t base = m_Material->GetColor();
    // Index and key stay those of this frame's colour; CompleteKey below may move m_Index, and the
    // blend mode must come from the same key as the colour.
    const int32_t k = m_Index;
    const MomColorKey& key = m_Keys[k];
    uint32_t color;
    if (m_Params->keyCount == 1) {
        color = KeyColor(0, base);
        StepWave(key);
    } else if (m_Ended) {
        // After the end the last colour stands still, except for source 4, which StepWave keeps
        // redrawing each period.
        color = key.source == 4 ? m_Cached : m_Previous;
        StepWave(key);
    } else {
        color = QmxEasing(&key, m_Previous, KeyColor(k, base), m_KeyTime, m_KeyLength);
        StepWave(key);
        const float timeValue = m_Params->timeSource != 0 ? QmxMomGetTime(node, m_Params->timeSource, 0.0f) : 0.0f;
        const bool held = m_Hold >= 0.0f && m_Hold < m_Params->startOffset + timeValue + m_KeyTime;
        if (!held) m_KeyTime += node->GetTimeScale();
        if (m_KeyLength < m_KeyTime) {
            // The hold time is measured from the start of the current key, so a hold of 15 becomes
            // 5 once a key of length 10 is complete.
            if (m_Hold >= 0.0f) m_Hold -= m_KeyLength;
            m_KeyTime = node->GetTimeScale();
            CompleteKey(base);
        }
    }
    uint32_t result = QmxBlendColor(base, color, key.blendMode);
    if (m_Other != nullptr) result = QmxBlendColor(m_Other->GetColor(), result, m_Params->otherMode);
    // Masking comes last so that neither blend can change the unselected channels.
    result = MomMaskChannels(base, result, m_Params->channelMask);
    // Other output values write nothing. Alpha 254 sets the translucent word to 1, alpha 255 to 0.
    if (m_Params->output == MOM_MATERIAL_OUTPUT_TRANSLUCENT) {
        m_Material->SetColor(result);
        node->SetTranslucentWord((result >> 24) < 255u ? 1 : 0);
    } else if (m_Params->output == MOM_MATERIAL_OUTPUT_SHARED) {
        m_Material->SetColor(result);
        if (g_QmxEnv != nullptr) g_QmxEnv->SetSharedColor(result);
    }
}
