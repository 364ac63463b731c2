/*
 * Moves a vector from its current value to a goal over N frames and applies it to the node's
 * matrices as translation, rotation or scale. When the counter is 0, Apply calls StartRun, which
 * fixes the frame count, start, goal and extra motion for the run. Each call then evaluates the
 * easing curve at the counter, adds the accumulated offset and advances the counter; the call that
 * finds the counter at N sets the goal exactly. A run therefore takes N + 1 calls, the first
 * showing the start value.
 */
#include "effect/behaviour/mom_translate_goal.h"

#include <cmath>

#include "effect/behaviour/mom_matrix_math.h"
#include "effect/behaviour/qmx_momentum_record.h"
#include "effect/core/qmx_math.h"
#include "effect/core/qmx_random.h"
#include "effect/scene/qmx_quimbel.h"

namespace {

using namespace qmx::mom;

// Variant 0 starts fast and the other starts slowly. At u = 0.5 the sine curve gives about 0.71 or
// 0.29, and the power curve with exponent 2 gives 0.75 or 0.25.
float GoalEasing(int32_t easing, int32_t variant, float u, float exponent) {
    switch (easing) {
        case 0: return u;
        case 1: {
            const int32_t angle = DegreesToAngle(90.0f * u);
            return variant == 0 ? QmxSinAngle(angle) : 1.0f - QmxCosAngle(angle);
        }
        case 2: return variant == 0 ? 1.0f - QmxPow(1.0f - u, exponent) : QmxPow(u, exponent);
        default: return 0.0f;
    }
}

QmxVector GoalVec3(const float v[3]) {
    return {v[0], v[1], v[2], 0.0f};
}

}  // namespace

MomTranslateGoal::MomTranslateGoal(QmxQuimbel* node, const void* record, QmxEssence** essences,
                                   int32_t essenceCount)
    : QmxMomentum(node, record, essences, essenceCount) {
    SetTag(VoMakeTag("MTRG"));
    RecordAccess access(this, node);
    m_Params = access.Block<MomTranslateGoalParams>("parameter block");
    if (m_Params == nullptr) AddFlags(QMX_FLAG_FAILED);
}

int32_t MomTranslateGoal::ChooseFrameCount() const {
    const MomTranslateGoalParams& p = *m_Params;
    int32_t n = p.frames;
    if (p.randomFrames != 0) {
        // A maximum below the minimum would ask for a draw of a negative bound: the minimum holds.
        n = p.framesMaximum > p.framesMinimum
                ? p.framesMinimum + QmxRandInt(static_cast<uint32_t>(p.framesMaximum - p.framesMinimum))
                : p.framesMinimum;
    }
    // A negative count would divide the arc by N + 1 = 0 and ease backwards: it runs as 0.
    return n < 0 ? 0 : n;
}

void MomTranslateGoal::StartRun(const QmxMatrix& world) {
    const MomTranslateGoalParams& p = *m_Params;
    // Only the first run reads the node's position. Later runs start from m_Current, where the
    // previous run ended.
    if (p.positionMode != 0 && m_FirstRun) m_Current = Translation(world);
    m_FirstRun = false;
    // The count must be chosen first, since the acceleration total and the arc deceleration below
    // both depend on it.
    m_Frames = ChooseFrameCount();
    m_Start = m_Current;
    m_Previous = Translation(world);
    m_Facing[0] = m_Facing[1] = m_Facing[2] = 0;

    const float n = static_cast<float>(m_Frames);
    m_Acceleration = {};
    // This is the whole distance the acceleration adds over the run. For N = 4 the frame
    // velocities are 1, 2, 3 and 4 times the acceleration, 10 times in total, which equals 4 * 5 /
    // 2.
    if (p.accelerate != 0) m_Acceleration = Scale4(GoalVec3(p.acceleration), n * (n + 1.0f) * 0.5f);
    m_ExtraOffset = {};
    m_ExtraVelocity = {};
    m_ArcDeceleration = {};
    if (p.arc != 0) {
        float sine = 0.0f, cosine = 0.0f;
        QmxSinCosAngle(DegreesToAngle(p.launchElevation), &sine, &cosine);
        QmxVector v{0.0f, sine * p.launchSpeed, cosine * p.launchSpeed, 0.0f};
        if (p.positionMode == 1) v = TransformPoint(v, world);
        // This deceleration makes the arc cancel itself out by frame N. For N = 4 it is 0.4 v, so
        // the frame velocities are 0.6, 0.2, -0.2 and -0.6 v, which add up to 0.
        m_ArcDeceleration = Scale4(v, 2.0f / (n + 1.0f));
        m_ExtraVelocity = v;
    }

    switch (p.goalSource) {
        case 0: m_Goal = p.goal; break;
        case 1:
            m_Goal.x = QmxRandFloatRange(p.randomMinimum[0], p.randomMaximum[0]);
            m_Goal.y = QmxRandFloatRange(p.randomMinimum[1], p.randomMaximum[1]);
            m_Goal.z = QmxRandFloatRange(p.randomMinimum[2], p.randomMaximum[2]);
            m_Goal.w = 0.0f;
            break;
        default: break;
    }
    m_TargetGoal = m_Goal;
    // The easing aims short of the goal by what the acceleration will add. With an arc alone
    // m_Acceleration is zero and the target stays the goal.
    if (p.accelerate != 0 || p.arc != 0) m_TargetGoal = Sub4(m_Goal, m_Acceleration);
}

QmxVector MomTranslateGoal::EasedValue(int32_t k) const {
    const MomTranslateGoalParams& p = *m_Params;
    // A run without frames counts as complete, which also avoids dividing by zero.
    const float u = m_Frames > 0 ? static_cast<float>(k) / static_cast<float>(m_Frames) : 1.0f;
    const float f = GoalEasing(p.easing, p.easingVariant, u, p.exponent);
    const QmxVector toward = p.positionMode > 1 ? QmxVector{} : m_TargetGoal;
    return Add4(m_Start, Scale4(Sub4(toward, m_Start), f));
}

void MomTranslateGoal::Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) {
    QmxMatrix* world = node->GetWorldMatrix();
    if (world == nullptr) return;
    const MomTranslateGoalParams& p = *m_Params;
    const bool extra = p.accelerate != 0 || p.arc != 0;
    const bool eased = p.easing >= 0 && p.easing <= 2;
    // The counter is 0 on the first call and again after a looping run ends. It also stays 0 while
    // the frame count is 0, so such a run restarts and takes its goal on each call.
    if (m_Counter == 0) StartRun(*world);

    QmxVector nextValue = m_Current;
    if (m_Frames == 0 && m_Counter == 0) {
        m_Current = m_Goal;
    } else {
        if (eased) {
            m_Current = EasedValue(m_Counter);
            if (extra) {
                // The offset is added before it is advanced, so frame 0 gets none. With an
                // acceleration of 1 and no arc, frames 0 to 3 get 0, 1, 3 and 6. After the update
                // it already belongs to the next frame, as nextValue below needs.
                m_Current = Add4(m_Current, m_ExtraOffset);
                if (p.accelerate != 0) m_ExtraVelocity = Add4(m_ExtraVelocity, GoalVec3(p.acceleration));
                if (p.arc != 0) m_ExtraVelocity = Sub4(m_ExtraVelocity, m_ArcDeceleration);
                m_ExtraOffset = Add4(m_ExtraOffset, m_ExtraVelocity);
            }
        }
        if (m_Counter < m_Frames) {
            ++m_Counter;
            if (eased) nextValue = Add4(EasedValue(m_Counter), extra ? m_ExtraOffset : QmxVector{});
        } else {
            // Assigning the goal removes rounding left by the curve and the offsets. With an
            // unknown easing the value holds until this frame and then jumps to the goal.
            m_Current = m_Goal;
            if (p.loop != 0) m_Counter = 0;
        }
    }

    switch (p.output) {
        case 1:
            PreMultiplyEuler(world, m_Current);
            PreMultiplyEuler(output, m_Current);
            *flag = 1;
            break;
        case 2:
            PreMultiplyScale(world, m_Current);
            PreMultiplyScale(output, m_Current);
            *flag = 1;
            break;
        case 0:
            ApplyTranslation(world, output, nextValue);
            *flag = 1;
            break;
        default: break;
    }
}

void MomTranslateGoal::ApplyTranslation(QmxMatrix* world, QmxMatrix* output, const QmxVector& nextValue) {
    const MomTranslateGoalParams& p = *m_Params;
    // The matrix is copied before it moves, because the look-ahead below needs the node's earlier
    // frame.
    const QmxMatrix before = *world;
    if (p.positionMode != 0) {
        const QmxVector old = Translation(*world);
        SetTranslation(world, m_Current);
        // World takes the absolute position, while output receives only the difference from the
        // old one.
        SetTranslation(output, Sub4(m_Current, old));
    } else {
        TranslateLocal(world, m_Current);
        TranslateLocal(output, m_Current);
    }
    if (p.turn == 0) return;
    const QmxVector position = Translation(*world);
    // The counter has already advanced here. With N = 4 and no loop, the facing is updated on
    // frames 0 to 2 and then kept, so the node doesn't lose its direction on arrival.
    if (m_Counter < m_Frames) {
        QmxVector d;
        if (m_Counter == 1) {
            // The first moving frame looks ahead to where the run will be at k = 1.
            const QmxVector ahead =
                p.positionMode != 0 ? nextValue : qmx::Add(Translation(before), TransformDirection(nextValue, before));
            d = qmx::Sub(ahead, position);
        } else {
            d = qmx::Sub(position, m_Previous);
        }
        // Motion along +Z is yaw 0 and motion along +X is a quarter turn. The pitch below is
        // negated, so rising motion gives a negative angle.
        m_Facing[1] = qmx::TruncateToInt32(std::atan2(d.x, d.z) * QMX_RADIANS_TO_ANGLE);
        m_Facing[0] = qmx::TruncateToInt32(std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * -QMX_RADIANS_TO_ANGLE);
        m_Facing[2] = 0;
    }
    QmxMatrix turn;
    SetIdentity(&turn);
    RotateZ(&turn, m_Facing[2]);
    RotateY(&turn, m_Facing[1]);
    RotateX(&turn, m_Facing[0]);
    SetTranslation(&turn, position);
    *world = turn;
    // Output already received its translation above, so only the rotation is multiplied in. World,
    // by contrast, is replaced outright and keeps nothing but its position.
    SetTranslation(&turn, {});
    PreMultiply(output, turn);
    m_Previous = position;
}
