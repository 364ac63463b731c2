/*
 * Plays a list of curve segments as one number and writes it to the chosen targets at each
 * evaluation. The constructor validates the record and sets up the first segment; Apply catches up
 * the start offset once and then runs Evaluate, which computes, limits and sends a value before it
 * looks at segment or duration ends. m_Base is where the current segment begins, m_SegmentValue is
 * its target or running offset depending on the curve type, and m_Elapsed and m_Total measure
 * segment and overall time. StartValue has to run when a segment is entered, after m_Base is set,
 * since several curve types read it.
 */
#include "effect/behaviour/mom_send_param.h"

#include "effect/behaviour/mom_matrix_math.h"
#include "effect/behaviour/qmx_momentum_record.h"
#include "effect/core/qmx_essence.h"
#include "effect/core/qmx_math.h"
#include "effect/core/qmx_random.h"
#include "effect/scene/qmx_quimbel.h"

namespace {

// Numbers below this count as not given: type 0 then keeps m_Base in place of a, and types 5 to 8,
// 12 and 13 without a b aim at a itself instead of a random draw between b and a.
constexpr float kUnsetBelow = -100000.0f;
constexpr float kMinRange = 1e-7f;
constexpr float kMinPeriod = 1e-7f;

enum : int32_t { SEND_CLAMP = 1, SEND_WRAP = 2 };
enum : int32_t { AFTER_LAST_HOLD = 1, AFTER_LAST_RESTART = 2 };

}  // namespace

MomSendParam::MomSendParam(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount)
    : QmxMomentum(node, record, essences, essenceCount) {
    SetTag(VoMakeTag("MSDP"));
    qmx::mom::RecordAccess access(this, node);
    m_Params = access.Block<MomSendParamParams>("parameter block");
    if (m_Params == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    // Without a segment the base value would come from segment -1, and random orders would draw
    // an index over the whole 32-bit range.
    if (m_Params->segmentCount <= 0) {
        access.Refuse("segment count", "is not positive");
        return;
    }
    m_Segments = access.Array(m_Params->segments, m_Params->segmentCount, "segment array");
    if (access.Refused()) return;
    if (m_Params->limit == SEND_WRAP) {
        const float range = m_Params->upper - m_Params->lower;
        if (range < 0.0f || range < kMinRange) {
            access.Refuse("wrap bounds", "leave no range");
            return;
        }
    }
    m_Current = m_Params->order >= 1 && m_Params->order <= 3 ? RandomSegment() : 0;
    // The first segment begins from the start value of the last one, as if the list had just come
    // round. This call precedes the one for m_Current because StartValue also overwrites the
    // amplitude, rate and random state, which must end up belonging to the current segment.
    m_Base = StartValue(m_Params->segmentCount - 1);
    m_SegmentValue = StartValue(m_Current);
    m_TimeBase = QmxMomGetTime(node, static_cast<int32_t>(m_Params->timeBase), 0.0f);
}

int32_t MomSendParam::RandomSegment() const {
    // The argument is the highest index, not the count: four segments pass 3.
    return QmxRandInt(static_cast<uint32_t>(m_Params->segmentCount - 1));
}

float MomSendParam::StartValue(int32_t index) {
    const MomSendSegment& s = m_Segments[index];
    switch (s.type) {
        case 0:
            return s.a < kUnsetBelow ? m_Base : s.a;
        case 1:
        case 2:
            return m_Base;
        case 3: {
            // With a = 10 and b = 4 the centre is 7 and the amplitude 3. A period c of 64 gives a
            // rate of 1024, so the phase grows by 65536 over one period.
            const float centre = (s.a + s.b) / 2.0f;
            m_Amplitude = s.a - centre;
            m_Rate = s.c >= kMinPeriod ? 65536.0f / s.c : 0.0f;
            return centre;
        }
        case 4:
        case 10:
        case 11:
            m_Random = QmxRandFloatRange(s.b, s.a);
            m_Timer = 0.0f;
            return 0.0f;
        case 5:
        case 6:
        case 7:
        case 8:
        case 12:
        case 13:
            return s.b < kUnsetBelow ? s.a : QmxRandFloatRange(s.b, s.a);
        default:
            return 0.0f;
    }
}

void MomSendParam::AdvanceRandomTimer(const MomSendSegment& s, float advance) {
    // A c of -1 or less keeps the first draw for the whole segment. Subtracting c instead of
    // clearing the timer carries the overshoot over: with c = 4 and steps of 3 the timer reads 0,
    // 3, 6, then redraws, drops to 2 and goes on at 5.
    if (s.c > -1.0f && m_Timer >= s.c) {
        m_Random = QmxRandFloatRange(s.b, s.a);
        m_Timer -= s.c;
    }
    m_Timer += advance;
}

float MomSendParam::SegmentValue(QmxQuimbel* node, const MomSendSegment& s, float advance) {
    const float e = m_Elapsed;
    const float L = s.length;
    // Blends from m_Base to the target in m_SegmentValue. Base 2, target 10, length 4 and elapsed
    // 1 give 4 on the linear curve. A length of 0 or less, or an elapsed time past the length,
    // answers the target itself, which avoids a division by zero and any overshoot.
    auto eased = [&](auto ease) {
        if (L > 0.0f && e / L <= 1.0f) return QmxLerp(m_Base, m_SegmentValue, ease(e / L));
        return m_SegmentValue;
    };
    switch (s.type) {
        case 0:
            return m_SegmentValue;
        case 1:
            m_SegmentValue = s.b * e;
            return m_Base + m_SegmentValue;
        case 2:
            m_SegmentValue = m_Base + s.a / 2.0f * e * e;
            return m_SegmentValue;
        case 3: {
            float phase = static_cast<float>(qmx::mom::DegreesToAngle(s.d));
            if (s.c >= kMinPeriod) phase += m_Rate * e;
            return QmxSinAngle(qmx::TruncateToInt32(phase)) * m_Amplitude + m_SegmentValue;
        }
        case 4:
            AdvanceRandomTimer(s, advance);
            return m_Random;
        case 5:
            return eased([](float t) { return t; });
        case 6:
            return eased([](float t) { return QmxSinAngle(qmx::mom::DegreesToAngle(t * 90.0f)); });
        case 7:
            // The sine from 270 to 360 degrees, raised by 1, climbs from 0 to 1 with a slow start:
            // t = 0.5 gives about 0.29, where type 6 gives about 0.71.
            return eased([](float t) { return QmxSinAngle(qmx::mom::DegreesToAngle(t * 90.0f + 270.0f)) + 1.0f; });
        case 8:
        case 13:
            return eased([&](float t) { return QmxPow(t, s.c); });
        case 12:
            return eased([&](float t) { return QmxPow(t, 1.0f / s.c); });
        case 9: {
            // Sibling number 0 gets b and number n - 1 gets a. With a = 10, b = 2 and five
            // siblings, number 1 gets 4. A lone node takes the midpoint, as n - 1 would be 0.
            const int32_t n = node->GetSiblingCount();
            if (n > 1) return s.b + (s.a - s.b) * static_cast<float>(node->GetSiblingNumber()) / static_cast<float>(n - 1);
            return (s.a + s.b) / 2.0f;
        }
        case 10:
            AdvanceRandomTimer(s, advance);
            // The distance is summed step by step, so a newly drawn speed bends the curve without
            // making it jump.
            m_SegmentValue += advance * m_Random;
            return m_Base + m_SegmentValue;
        case 11:
            if (m_Timer >= s.c) {
                // The distance covered so far moves into the base before the parabola starts
                // again; otherwise the value would fall back at each new draw.
                m_Base += m_SegmentValue;
                m_SegmentValue = 0.0f;
                m_Random = QmxRandFloatRange(s.b, s.a);
                m_Timer -= s.c;
            }
            m_Timer += advance;
            m_SegmentValue = m_Random / 2.0f * m_Timer * m_Timer;
            return m_Base + m_SegmentValue;
        default:
            return 0.0f;
    }
}

float MomSendParam::Limited(float v) const {
    const MomSendParamParams& p = *m_Params;
    if (p.limit == SEND_CLAMP) {
        if (v > p.upper) return p.upper;
        if (v < p.lower) return p.lower;
    } else if (p.limit == SEND_WRAP) {
        // With bounds 2 and 10, 11 becomes 3 and 1 becomes 9. The constructor has already refused
        // a range too small for this remainder.
        if (v > p.upper) return QmxFmod(v - p.upper, p.upper - p.lower) + p.lower;
        if (v < p.lower) return p.upper - QmxFmod(p.lower - v, p.upper - p.lower);
    }
    return v;
}

void MomSendParam::Evaluate(QmxQuimbel* node) {
    const MomSendParamParams& p = *m_Params;
    if (m_Holding) {
        // Nothing clears m_Holding again, so from here on both clocks stand still and the duration
        // is no longer tested.
        Send(node, m_Base);
        return;
    }
    const float advance = p.perFrame != 0 ? 1.0f : node->GetTimeScale();
    const MomSendSegment& s = m_Segments[m_Current];
    const float v = Limited(SegmentValue(node, s, advance));
    Send(node, v);

    // With no offset or time base, a duration of 30 and steps of 1, this first holds at a total of
    // 30, after that value has been sent.
    if (p.duration >= 0.0f && m_Total > p.startOffset + m_TimeBase + p.duration - 1.0f) {
        m_Previous = m_Current;
        m_Base = v;
        if (p.holdAtDuration != 0) {
            m_Holding = true;
        } else {
            AddFlags(QMX_MOM_FLAG_FINISHED);
        }
        return;
    }
    if (s.length > -1.0f && m_Elapsed >= s.length) {
        m_Previous = m_Current;
        m_Base = v;
        // The overshoot goes to the next segment: length 10 reached at 12 leaves 2. m_Base is
        // already set above because StartValue answers it for some types.
        m_Elapsed -= s.length;
        int32_t next = m_Current;
        if (p.order == 0 || p.order == 1) {
            next = m_Current + 1;
        } else if (p.order == 3) {
            next = RandomSegment();
        }
        // Only orders 0 and 1 can run past the end; the others always pick an existing segment, so
        // afterLast has no effect on them.
        if (next < p.segmentCount) {
            m_Current = next;
            m_SegmentValue = StartValue(next);
        } else if (p.afterLast == AFTER_LAST_HOLD) {
            m_Holding = true;
        } else if (p.afterLast == AFTER_LAST_RESTART) {
            // Restarts at segment 0 even when order 1 began elsewhere. The return skips both
            // clocks, which also ends the catch-up in Apply.
            m_Current = 0;
            m_SegmentValue = StartValue(0);
            return;
        } else {
            AddFlags(QMX_MOM_FLAG_FINISHED);
            return;
        }
    }
    m_Elapsed += advance;
    m_Total += advance;
}

void MomSendParam::Apply(QmxQuimbel* node, QmxMatrix*, int32_t*) {
    if (IsFinished()) return;
    if (!m_Started) {
        m_Started = true;
        // The start offset is caught up at once. An evaluation that does not raise the total
        // time (a step of 0 or less, a restart) ends the catch-up, which would never end else.
        while (m_Params->startOffset + m_TimeBase > m_Total) {
            // An offset of 5 with steps of 1 and no time base makes five evaluations here, each
            // sending its value, and a sixth below for the frame itself.
            const float before = m_Total;
            Evaluate(node);
            if (m_Holding || IsFinished() || !(m_Total > before)) break;
        }
        if (IsFinished()) return;
    }
    Evaluate(node);
}

void MomSendParam::SendTo(QmxQuimbel* target, float v) const {
    if (target == nullptr) return;
    const MomSendParamParams& p = *m_Params;
    switch (p.sendMode) {
        case 0:
            target->SetTinyDataF32(p.slot, v);
            break;
        case 1:
            if (QmxMomentum* behaviour = target->FindMomentumById(p.sendKey)) behaviour->SetParamFloat(p.slot, v);
            break;
        case 2:
            // sendKey is an index in this mode, so it is range checked before the array is read;
            // in mode 1 it is an id to search for.
            if (p.sendKey >= 0 && p.sendKey < target->GetEssenceCount()) {
                QmxEssence* essence = target->GetEssences()[p.sendKey];
                if (essence != nullptr) essence->SetValueFloat(static_cast<uint32_t>(p.slot), v);
            }
            break;
        default:
            break;
    }
}

void MomSendParam::Send(QmxQuimbel* node, float v) const {
    const MomSendParamParams& p = *m_Params;
    QmxQuimbel* start = nullptr;
    switch (p.target) {
        case 0: start = node->GetFirstChild(); break;
        case 1: start = node->GetParent() != nullptr ? node->GetParent()->GetFirstChild() : nullptr; break;
        case 2: start = node->GetRoot(); break;
        case 3: SendTo(node, v); return;
        case 4: SendTo(node->GetParent(), v); return;
        case 5:
            SendTo(node, v);
            start = node->GetFirstChild();
            break;
        default: return;
    }
    // A collection that found something must be paired with FreeFoundList below, after the last
    // read of the list.
    if (start == nullptr || start->CollectById(p.dataId) == 0) return;
    for (uint32_t i = 0; i < start->GetFoundCount(); ++i) SendTo(start->GetFoundList()[i], v);
    start->FreeFoundList();
}
