/*
 * Moves a node's target matrix and the output matrix by two small simulations, a bouncing height
 * and a damped swing. Each constructor checks its record and derives the start state, and each
 * Apply carries that state on by the node's time scale. MomMoveBound steps first and then places
 * the node, while MomMovePendulum poses from the current time and steps afterwards, so its first
 * call shows the start phase. Without a target matrix Apply returns before the state advances.
 */
#include "effect/behaviour/mom_move.h"

#include <cmath>

#include "effect/behaviour/mom_matrix_math.h"
#include "effect/behaviour/qmx_momentum_record.h"
#include "effect/core/qmx_math.h"
#include "effect/core/qmx_random.h"
#include "effect/scene/qmx_node_command.h"
#include "effect/scene/qmx_quimbel.h"

namespace {

using namespace qmx::mom;

constexpr float kMoveMinSpeed = 1e-7f;
constexpr int32_t kPendulumMaxDecaySteps = 64;

float MoveDraw(float maximum, float minimum) {
    return minimum < QMX_MOM_NO_RANDOM ? maximum : QmxRandFloatRange(minimum, maximum);
}

QmxVector MoveRow(const QmxMatrix& m, int r) {
    return {m.m[r][0], m.m[r][1], m.m[r][2], 0.0f};
}

// Row 1 is used at its own length, so a scaled matrix scales the height too: row (0, 2, 0) with h
// 3 moves by 6.
void MoveAlongY(QmxMatrix* m, float h) {
    SetTranslation(m, qmx::AddScaled(Translation(*m), MoveRow(*m, 1), h));
}

}  // namespace

MomMoveBound::MomMoveBound(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount)
    : QmxMomentum(node, record, essences, essenceCount) {
    SetTag(VoMakeTag("MMBD"));
    RecordAccess access(this, node);
    m_Params = access.Block<MomMoveBoundParams>("parameter block");
    if (m_Params == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    m_Commands = access.Array(m_Params->commands, m_Params->commandCount, "command records");
    if (access.Refused()) return;
    const MomMoveBoundParams& p = *m_Params;
    // Drawn once for the life of the behaviour; the order of the four draws decides which random
    // number each value gets.
    m_Speed = MoveDraw(p.speedMaximum, p.speedMinimum);
    m_Height = MoveDraw(p.heightMaximum, p.heightMinimum);
    m_Acceleration = MoveDraw(p.accelerationMaximum, p.accelerationMinimum);
    m_Restitution = MoveDraw(p.restitutionMaximum, p.restitutionMinimum);
    // With too little speed against the acceleration the square would be negative: the node then
    // reaches the floor without speed.
    const float square = QmxPow(m_Speed, 2.0f) - 2.0f * m_Acceleration * (m_Height - p.floor);
    // The speed of the first impact: with speed 0, acceleration -10, height 5 and floor 0 the
    // square is 100 and the bounce 10. Restitution is applied at the landing, not here.
    m_Bounce = QmxSqrtf(square > 0.0f ? square : 0.0f);
}

void MomMoveBound::Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) {
    QmxMatrix* target = TargetMatrix(node, GetEssenceHint());
    if (target == nullptr) return;
    const MomMoveBoundParams& p = *m_Params;
    float h = p.floor;
    if (IsFinished()) {
        MoveAlongY(target, p.floor);
    } else {
        const float dt = node->GetTimeScale();
        // The height needs the speed from before the step, so it must be updated before m_Speed.
        m_Height += m_Speed * dt + m_Acceleration * dt * dt * 0.5f;
        m_Speed += m_Acceleration * dt;
        if (m_Height <= p.floor && m_Speed < 0.0f) {
            m_Bounce *= m_Restitution;
            // The rebound comes from the stored bounce speed, not from m_Speed, so overshoot from
            // a long time step adds no energy. Bounce 10 with restitution 0.5 gives 5, then 2.5.
            m_Speed = m_Bounce;
            if (m_Bounce < kMoveMinSpeed) AddFlags(QMX_MOM_FLAG_FINISHED);
            m_Height = p.floor;
            if (p.runCommands != 0) {
                for (int32_t i = 0; i < p.commandCount; ++i) {
                    QmxQuimbel::ExecuteCommand(node, const_cast<QmxNodeCommand*>(&m_Commands[i]), -1);
                }
            }
        }
        MoveAlongY(target, m_Height);
        h = m_Height;
    }
    MoveAlongY(output, h);
    *flag = 1;
}

MomMovePendulum::MomMovePendulum(QmxQuimbel* node, const void* record, QmxEssence** essences,
                                 int32_t essenceCount)
    : QmxMomentum(node, record, essences, essenceCount) {
    SetTag(VoMakeTag("MMPD"));
    RecordAccess access(this, node);
    m_Params = access.Block<MomMovePendulumParams>("parameter block");
    if (m_Params == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    const MomMovePendulumParams& p = *m_Params;
    // The swing time wraps by the period and the decay counts half periods: both need one.
    if (!(p.period > 0.0f)) {
        access.Refuse("period", "is not above 0");
        return;
    }
    m_Time = p.startPhase / 360.0f * p.period;
    m_Amplitude = p.amplitude;
    m_HalfPeriod = p.period / 2.0f;
    m_HalfAccumulator = m_Time / 2.0f;
    const int32_t n = qmx::TruncateToInt32(p.decayParameter / m_HalfPeriod);
    // For linear decay decayParameter is a time: amplitude 8192, period 2 and decayParameter 10
    // give n = 10 and a decrement of 819. The 2 left by the integer division go in an eleventh
    // step, clamped at 0.
    m_Decrement = n > 0 ? m_Amplitude / n : m_Amplitude;
}

void MomMovePendulum::Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) {
    QmxMatrix* target = TargetMatrix(node, GetEssenceHint());
    if (target == nullptr) return;
    const MomMovePendulumParams& p = *m_Params;
    // One period is 65536 units: time 0.5 of period 2 gives 16384, a quarter turn, where the sine
    // reaches the full amplitude.
    const int32_t phase = qmx::TruncateToInt32(m_Time / p.period * 65536.0f);
    const int32_t a =
        qmx::TruncateToInt32(QmxSinAngle(phase) * static_cast<float>(m_Amplitude)) + p.base;
    switch (p.mode) {
        case 0:
            RotateZ(output, a);
            TranslateLocal(output, {0.0f, -p.length, 0.0f, 0.0f});
            break;
        case 1: {
            float s = 0.0f, c = 0.0f;
            QmxSinCosAngle(a, &s, &c);
            // Adds the arc position directly and leaves the rotation rows alone: with length 2,
            // angle 0 adds (0, -2) and a quarter turn (2, 0).
            SetTranslation(output, qmx::Add(Translation(*output), {s * p.length, -c * p.length, 0.0f, 0.0f}));
            break;
        }
        case 2: RotateZ(output, a); break;
        default: break;
    }
    PreMultiply(target, *output);
    *flag = 1;

    const float dt = node->GetTimeScale();
    m_Time += dt;
    if (m_Time >= p.period) m_Time -= p.period;
    m_HalfAccumulator += dt;
    if (m_HalfAccumulator < m_HalfPeriod) return;
    // The whole half periods passed, taken in one step so that a period far below the time step
    // cannot spin here. The decay runs once for each, at most 64 times a frame, and stops early
    // once the amplitude no longer changes.
    const double halves = std::floor(static_cast<double>(m_HalfAccumulator) / m_HalfPeriod);
    m_HalfAccumulator = static_cast<float>(m_HalfAccumulator - halves * m_HalfPeriod);
    if (!(m_HalfAccumulator < m_HalfPeriod) || m_HalfAccumulator < 0.0f) m_HalfAccumulator = 0.0f;
    // Compared as a double before the cast, since a huge quotient would not fit an int32_t.
    const int32_t steps = halves < kPendulumMaxDecaySteps ? static_cast<int32_t>(halves) : kPendulumMaxDecaySteps;
    for (int32_t i = 0; i < steps; ++i) {
        const int32_t before = m_Amplitude;
        if (p.decay == 1 && p.decayParameter > 1e-7f) {
            m_Amplitude -= m_Decrement;
            if (m_Amplitude < 0) m_Amplitude = 0;
        } else if (p.decay == 2) {
            m_Amplitude = qmx::TruncateToInt32(static_cast<float>(m_Amplitude) * p.decayParameter);
        }
        if (m_Amplitude == before) break;
    }
}
