/*
 * Ramps a list of velocities, sums them by kind and moves the target matrix by the running totals.
 * After a one-time pre-roll, each unfinished Apply calls StepEntries for the sums, Integrate to
 * add them to the totals and MoveByIntegrated to put the totals on the output. EndStep must come
 * last: it advances the shared clock, then restarts the entries or marks the behaviour finished.
 * The sums outlive the last step, so a finished behaviour can keep drifting with them.
 */
#include "effect/behaviour/mom_matrix_speed.h"

#include "effect/behaviour/mom_matrix_math.h"
#include "effect/behaviour/qmx_momentum_record.h"
#include "effect/core/qmx_buffer_heap.h"
#include "effect/core/qmx_log.h"
#include "effect/scene/qmx_quimbel.h"

namespace {

using namespace qmx::mom;

constexpr int32_t kSpeedIdle = 0;
constexpr int32_t kSpeedRunning = 1;
constexpr int32_t kSpeedDone = 2;

// This behaviour's easing numbers: 1 and 3 are the other way round from the goal behaviour's.
EaseCurve SpeedCurve(int32_t easing) {
    switch (easing) {
        case 0: return EaseCurve::Linear;
        case 1: return EaseCurve::OneMinusCosine;
        case 2:
        case 4: return EaseCurve::Power;
        case 3: return EaseCurve::Sine;
        case 5: return EaseCurve::InversePower;
        default: return EaseCurve::None;
    }
}

bool SpeedKindValid(int32_t kind) {
    return kind >= 0 && kind <= 2;
}

}  // namespace

MomMatrixSpeed::MomMatrixSpeed(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount)
    : QmxMomentum(node, record, essences, essenceCount) {
    SetTag(VoMakeTag("MMSD"));
    RecordAccess access(this, node);
    if (!access.BlockWithEntries(&m_Params, &m_Entries, "entry array")) return;
    m_States = AllocateStates<EntryState>(this, m_Params->entryCount);
    if (IsFailed()) return;
    // Set only once the state array exists, so a constructor that stopped earlier leaves a count
    // of 0 and no loop touches m_States.
    m_Count = m_Params->entryCount;
    for (int32_t i = 0; i < m_Count; ++i) {
        if (SpeedKindValid(m_Entries[i].kind)) m_Present[m_Entries[i].kind] = true;
    }
    m_Remaining = m_Params->loopCount;
}

MomMatrixSpeed::~MomMatrixSpeed() {
    qmx::BufferFree(m_States);
}

bool MomMatrixSpeed::StepEntries(float dt) {
    for (QmxVector& sum : m_Sums) sum = {0.0f, 0.0f, 0.0f, 0.0f};
    QmxVector unused{0.0f, 0.0f, 0.0f, 0.0f};
    bool allDone = true;
    for (int32_t i = 0; i < m_Count; ++i) {
        const MomMatrixSpeedEntry& entry = m_Entries[i];
        EntryState& st = m_States[i];
        // An entry of an invalid kind still runs its ramp and holds back a waiting successor; its
        // velocity goes into a sum that is thrown away.
        QmxVector& sum = SpeedKindValid(entry.kind) ? m_Sums[entry.kind] : unused;
        if (st.phase == kSpeedIdle) {
            // A start of 0 or more begins when it is at least the clock: at the first frame of a run.
            const bool begins = entry.start < 0.0f ? (i == 0 || m_States[i - 1].phase == kSpeedDone)
                                                   : entry.start >= m_Clock;
            if (!begins) {
                allDone = false;
                continue;
            }
            st.phase = kSpeedRunning;
            st.elapsed = 0.0f;
            // The sum already holds what earlier entries of this kind give in this frame, so only
            // the rest is ramped: after an entry that reached x = 2, one with velocity 5 gets a
            // change of 3 and ends at 5.
            st.change = i == 0 ? entry.velocity : Sub4(entry.velocity, sum);
        }
        if (st.phase == kSpeedRunning) {
            // Tested before the division below, so a ramp of 0 completes at once. From here on
            // elapsed is no longer a time but the weight 1 by which later frames multiply the
            // change.
            if (st.elapsed >= entry.ramp) {
                st.phase = kSpeedDone;
                st.elapsed = 1.0f;
                sum = Add4(sum, st.change);
            } else {
                allDone = false;
                sum = Add4(sum, Scale4(st.change, Ease(SpeedCurve(entry.easing), st.elapsed / entry.ramp,
                                                                 entry.exponent)));
                if (m_Params->freezeTime >= 0.0f && m_Params->freezeTime <= m_Clock) AddFlags(QMX_MOM_FLAG_FINISHED);
                st.elapsed += dt;
            }
            continue;
        }
        sum = Add4(sum, Scale4(st.change, st.elapsed));
    }
    return allDone;
}

void MomMatrixSpeed::EndStep(bool allDone, float dt) {
    m_Clock += dt;
    if (!allDone) return;
    // A loop count of 2 gives three runs in all. The integrated totals are not reset, so a new run
    // goes on from where the last one ended.
    if (m_Remaining > 0) {
        for (int32_t i = 0; i < m_Count; ++i) m_States[i].phase = kSpeedIdle, m_States[i].elapsed = 0.0f;
        m_Clock = 0.0f;
        m_Remaining -= 1;
        return;
    }
    AddFlags(QMX_MOM_FLAG_FINISHED);
}

void MomMatrixSpeed::Integrate() {
    // Not scaled by dt: a velocity of 2 adds 2 per call. The time scale affects only the ramps and
    // the clock.
    for (int k = 0; k < 3; ++k) m_Integrated[k] = Add4(m_Integrated[k], m_Sums[k]);
}

void MomMatrixSpeed::MoveByIntegrated(QmxMatrix* output) const {
    // These steps pre-multiply, so a point is scaled first, then turned, then moved. A kind
    // without entries has a total of 0, and applying that as a scale would flatten the matrix.
    if (m_Present[0]) TranslateLocal(output, m_Integrated[0]);
    if (m_Present[1]) PreMultiplyEuler(output, m_Integrated[1]);
    if (m_Present[2]) PreMultiplyScale(output, m_Integrated[2]);
}

void MomMatrixSpeed::Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) {
    const float dt = node->GetTimeScale();
    if (!m_FirstDone) {
        m_FirstDone = true;
        // With a time scale of 0 or below the clock cannot reach the pre-roll: it is skipped.
        const float until = m_Params->preRoll + QmxMomGetTime(node, m_Params->timeSource, m_Clock);
        int32_t steps = 0;
        // The pre-roll advances ramps and runs without integrating, so the totals are still 0
        // after it. A restart puts the clock back to 0, so short runs may not reach the goal; the
        // finished flag or the step limit ends the loop then.
        while (dt > 0.0f && until > m_Clock && !IsFinished()) {
            if (steps++ == kMaxPreRollSteps) {
                QmxLogPrintf("MomMatrixSpeed: behaviour %d: pre-roll cut at %d steps\n", GetMomentumId(),
                             kMaxPreRollSteps);
                break;
            }
            EndStep(StepEntries(dt), dt);
        }
    }
    QmxMatrix* target = TargetMatrix(node, m_Params->target);
    if (target == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    if (IsFinished()) {
        if (m_Params->keepMoving != 0) Integrate();
        MoveByIntegrated(output);
        PreMultiply(target, *output);
        *flag = 1;
        return;
    }
    const bool allDone = StepEntries(dt);
    Integrate();
    MoveByIntegrated(output);
    PreMultiply(target, *output);
    *flag = 1;
    EndStep(allDone, dt);
}
