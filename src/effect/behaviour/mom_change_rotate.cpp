/*
 * Turns a node by three angles that a table of states changes over time. Apply steps the current
 * state, multiplies the resulting rotation into both the target matrix and the output, and only
 * then looks at the requested index. That index lives in the variant, where EndState puts a
 * finished state's successor, so a handover and a request from outside pass the same check before
 * Enter. Enter prepares angles, speeds and phase for the new state; between states m_Current is -1
 * and the last angles stay in effect.
 */
#include "effect/behaviour/mom_change_rotate.h"

#include <cmath>

#include "effect/behaviour/mom_matrix_math.h"
#include "effect/behaviour/qmx_momentum_record.h"
#include "effect/core/qm_variant.h"
#include "effect/core/qmx_math.h"
#include "effect/core/qmx_random.h"
#include "effect/scene/qmx_quimbel.h"

namespace {

constexpr float kRotateMinTime = 1e-7f;

float RotateSine(float degrees) {
    return QmxSinAngle(qmx::mom::DegreesToAngle(degrees));
}

}  // namespace

MomChangeRotate::MomChangeRotate(QmxQuimbel* node, const void* record, QmxEssence** essences,
                                 int32_t essenceCount)
    : QmxMomentum(node, record, essences, essenceCount) {
    SetTag(VoMakeTag("MCRT"));
    qmx::mom::RecordAccess access(this, node);
    const MomChangeRotateParams* params = nullptr;
    if (!access.BlockWithEntries(&params, &m_States, "state array")) return;
    m_Variants = new QmVariant(params->initial);
    if (m_Variants == nullptr) {
        access.Refuse("parameter variant", "could not be allocated");
        return;
    }
    m_VariantCount = 1;
    m_Count = params->entryCount;
    if (params->initial >= 0 && params->initial < m_Count) Enter(params->initial);
}

MomChangeRotate::~MomChangeRotate() {
    delete m_Variants;
}

int32_t MomChangeRotate::GetRequested() const {
    return m_Variants != nullptr ? m_Variants->GetInt() : -1;
}

void MomChangeRotate::SetRequested(int32_t n) {
    m_Variants->SetInt(n);
}

void MomChangeRotate::Enter(int32_t n) {
    bool chained = false;
    for (;;) {
        // Saved on every pass, so that after a zero-length kind 0 state the successor blends from
        // the speeds that state has just drawn.
        for (int i = 0; i < 3; ++i) {
            m_PreviousAngles[i] = m_Angles[i];
            m_PreviousSpeeds[i] = m_Speeds[i];
        }
        m_PreviousTime = m_StateTime;
        const MomRotationState& s = m_States[n];
        if (s.kind == 0) {
            for (int i = 0; i < 3; ++i) m_Angles[i] = QmxRandFloatRange(s.angleMinimum[i], s.angleMaximum[i]);
            for (int i = 0; i < 3; ++i) m_Speeds[i] = QmxRandFloatRange(s.speedMinimum[i], s.speedMaximum[i]);
            if (s.duration >= 0.0f && s.duration < kRotateMinTime) {
                SetRequested(s.next);
                // Only one hop per call: two zero-length states that name each other would
                // otherwise loop forever.
                if (!chained && s.next >= 0 && s.next < m_Count) {
                    chained = true;
                    n = s.next;
                    continue;
                }
            }
        } else if (s.kind == 1) {
            for (int i = 0; i < 3; ++i) m_Speeds[i] = QmxRandFloatRange(s.speedMinimum[i], s.speedMaximum[i]);
        } else if (s.kind == 2) {
            m_Phase = 0;
            m_Axis = s.axis >= 0 && s.axis <= 2 ? s.axis : -1;
            if (m_Axis >= 0) {
                m_Target = s.angleMaximum[m_Axis];
                float angle = QmxFmod(m_Angles[m_Axis], 360.0f);
                // Whichever of the two turns is shorter: through 0 or straight.
                const float other = angle < 0.0f ? angle + 360.0f : angle - 360.0f;
                // At 350 with a target of 10, other is -10, which is 20 away instead of 340, so
                // the axis turns forward through 0.
                if (std::fabs(other - m_Target) < std::fabs(angle - m_Target)) angle = other;
                m_Angles[m_Axis] = angle;
                const float least = s.speedMaximum[m_Axis];
                float& speed = m_Speeds[m_Axis];
                if (std::fabs(speed) < std::fabs(least)) speed = least;
                if (m_Target >= angle) {
                    speed = std::fabs(speed);
                    m_Direction = 1;
                } else {
                    speed = -std::fabs(speed);
                    m_Direction = -1;
                }
            }
        }
        break;
    }
    // Read from the request, not from n: a zero-length state has replaced the request with its
    // successor.
    m_Current = GetRequested();
    SetRequested(-1);
}

bool MomChangeRotate::Reached(const MomRotationState&) const {
    const float angle = m_Angles[m_Axis];
    return m_Speeds[m_Axis] >= 0.0f ? angle >= m_Target : angle <= m_Target;
}

// Puts the axis exactly on its target, since the last step can overshoot, and leaves it at rest.
// m_Last keeps the ended state for the request check in Apply.
void MomChangeRotate::EndState(const MomRotationState& s) {
    if (s.kind == 2 && m_Axis >= 0) {
        m_Angles[m_Axis] = m_Target;
        m_Speeds[m_Axis] = 0.0f;
    }
    SetRequested(s.next);
    m_Last = m_Current;
    m_Current = -1;
}

bool MomChangeRotate::StepKind2(const MomRotationState& s, float dt) {
    if (m_Axis < 0) return false;
    float& angle = m_Angles[m_Axis];
    float& speed = m_Speeds[m_Axis];
    auto spin = [&] {
        for (int i = 0; i < 3; ++i) m_Angles[i] += m_Speeds[i] * dt;
    };
    switch (m_Phase) {
        case 0:
            if (s.style == 0) m_Phase = 10;
            if (s.style == 1) m_Phase = 20;
            if (s.style == 2) m_Phase = 30;
            return false;
        case 10: spin(); return false;
        case 20: {
            m_Remaining = angle - m_Target;
            // Here duration is a distance in degrees: the axis turns at full speed until it is
            // that close, then phase 21 eases over the rest.
            if (std::fabs(m_Remaining) > 0.0f && std::fabs(m_Remaining) > s.duration) {
                spin();
                return Reached(s);
            }
            m_StateTime = dt;
            m_Period = 4.0f * s.settleTime;
            m_Phase = 21;
            return false;
        }
        case 21:
            // A settle time of 0 leaves no period to ease over: the state ends on its target.
            if (m_Period < kRotateMinTime) return true;
            // Easing needs only the first quarter of the sine, hence a period of four settle
            // times. With settleTime 10 the period is 40; at time 10 the sine is 1 and the offset
            // from the target is 0.
            angle = m_Target + m_Remaining * (1.0f - RotateSine(m_StateTime / m_Period * 360.0f));
            return std::fabs(speed) <= kRotateMinTime || Reached(s);
        case 30: {
            const bool passed = (m_Direction > 0 && angle >= m_Target) || (m_Direction < 0 && angle <= m_Target);
            if (passed) {
                m_Mark = m_StateTime;
                m_Brake = -(speed * s.duration);
                m_Direction = 0;
            }
            speed += m_Brake;
            // Braking goes on until the speed changes sign. At speed 10 and duration 0.25 the
            // brake is -2.5: speeds 7.5, 5, 2.5 and 0 still count as turning, and -2.5 gives a
            // product of 6.25, which starts the swings.
            if (speed * m_Brake < kRotateMinTime) {
                spin();
                return false;
            }
            m_Remaining = angle - m_Target;
            m_Period = (m_StateTime - m_Mark) * 4.0f;
            m_StateTime = dt;
            m_SwingCount = 0;
            m_SwingStep = s.swings != 0 ? m_Remaining / static_cast<float>(s.swings) : 0.0f;
            m_LastSwing = 90.0f;
            m_Phase = 31;
            return false;
        }
        case 31: {
            if (m_Period < kRotateMinTime) return true;
            m_StateTime = QmxFmod(m_StateTime, m_Period);
            const float e = m_StateTime / m_Period * 360.0f;
            // The offset follows a cosine that is 0 at 90 and 270 degrees, so shrinking it there
            // makes no jump. An overshoot of 8 with 4 swings loses 2 at each crossing, and the
            // state ends at the fourth.
            if ((m_LastSwing < 90.0f && e >= 90.0f) || (m_LastSwing < 270.0f && e >= 270.0f)) {
                m_Remaining -= m_SwingStep;
                ++m_SwingCount;
            }
            m_LastSwing = e;
            if (m_SwingCount >= s.swings) return true;
            angle = m_Target + m_Remaining * RotateSine(e + 90.0f);
            return false;
        }
        default: return false;
    }
}

void MomChangeRotate::Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) {
    QmxMatrix* target = qmx::mom::TargetMatrix(node, GetEssenceHint());
    if (target == nullptr) return;
    if (m_Current >= m_Count) return;
    const float dt = node->GetTimeScale();
    if (m_Current >= 0) {
        const MomRotationState& s = m_States[m_Current];
        bool ended = false;
        if (s.kind == 0) {
            for (int i = 0; i < 3; ++i) m_Angles[i] += m_Speeds[i] * dt;
            // The test follows the turn and uses the time before this step: duration 2 at time
            // scale 1 turns the node on three calls. A negative duration never ends by itself.
            if (s.duration >= 0.0f && s.duration <= m_StateTime) {
                for (float& speed : m_Speeds) speed = 0.0f;
                ended = true;
            }
        } else if (s.kind == 1) {
            const float t = m_StateTime, b = s.duration;
            for (int i = 0; i < 3; ++i) {
                // Going from speed 0 to 4 over a blend time of 10, time 5 gives 2. This kind does
                // not end itself; a request has to replace it.
                const float used =
                    t < b && b > kRotateMinTime ? m_PreviousSpeeds[i] * (1.0f - t / b) + m_Speeds[i] * t / b : m_Speeds[i];
                m_Angles[i] += used * dt;
            }
        } else if (s.kind == 2) {
            ended = StepKind2(s, dt);
        }
        if (ended) EndState(s);
    }
    const QmxVector angles{m_Angles[0], m_Angles[1], m_Angles[2], 0.0f};
    qmx::mom::PreMultiplyEuler(target, angles);
    qmx::mom::PreMultiplyEuler(output, angles);
    *flag = 1;

    const int32_t r = GetRequested();
    const int32_t now = m_Current >= 0 ? m_Current : m_Last;
    // An index equal to the running or just ended state is ignored, so a state that names itself
    // as next comes to rest instead of restarting.
    if (r >= 0 && r < m_Count && r != now) {
        Enter(r);
        m_StateTime = 0.0f;
    } else {
        m_StateTime += dt;
    }
    m_Clock += dt;
}
