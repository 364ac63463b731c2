/*
 * Builds one matrix per Apply from a list of goal entries and pre-multiplies it onto the target
 * matrix. The constructor copies starts and goals into per-entry states and lets Retime seed the
 * clock; the first Apply runs FirstFrame, which draws and converts the goals now that a target can
 * be read. Each unfinished Apply then rebuilds the translation, rotation and scale sums from
 * scratch, in list order, so a later entry continues from the sum an earlier one left. When the
 * pass ends it either repeats or goes through Freeze, whose stored matrix later calls replay.
 */
#include "effect/behaviour/mom_matrix_goal.h"

#include <cmath>

#include "effect/behaviour/mom_matrix_math.h"
#include "effect/behaviour/qmx_momentum_record.h"
#include "effect/core/qmx_buffer_heap.h"
#include "effect/core/qmx_camera.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_math.h"
#include "effect/core/qmx_random.h"
#include "effect/scene/qmx_matrix_inverse_affine.h"
#include "effect/scene/qmx_quimbel.h"

namespace {

using namespace qmx::mom;

// Guards the division by the duration, and is the margin for reaching a goal at constant speed and
// for ignoring a tiny carried fraction.
constexpr float kGoalEpsilon = 1e-7f;
constexpr int32_t kGoalIdle = 0;
constexpr int32_t kGoalRunning = 1;
constexpr int32_t kGoalDone = 2;

// Cases 3 and 5 share one curve. An unknown easing gives None, for which Ease returns 0, so the
// value holds still and then jumps to the goal when the duration is over.
EaseCurve GoalCurve(int32_t easing) {
    switch (easing) {
        case 0: return EaseCurve::Linear;
        case 1: return EaseCurve::Sine;
        case 2: return EaseCurve::OneMinusCosine;
        case 3:
        case 5: return EaseCurve::Power;
        case 4: return EaseCurve::InversePower;
        default: return EaseCurve::None;
    }
}

// v x R^T for the 3x3 R of m: component i is v . row i.
QmxVector GoalTimesTranspose(const QmxVector& v, const QmxMatrix& m) {
    // This undoes the rotation of m without an inverse, provided its rows are unit length and
    // perpendicular; a row of length 2 would double its component.
    return {v.x * m.m[0][0] + v.y * m.m[0][1] + v.z * m.m[0][2], v.x * m.m[1][0] + v.y * m.m[1][1] + v.z * m.m[1][2],
            v.x * m.m[2][0] + v.y * m.m[2][1] + v.z * m.m[2][2], v.w};
}

// x and y turned by minus the current camera's roll when that roll is above 0.
QmxVector GoalUnroll(const QmxVector& v) {
    if (g_QmxEnv == nullptr || g_QmxEnv->GetCamera() == nullptr) return v;
    int32_t roll = 0;
    g_QmxEnv->GetCamera()->GetRoll(&roll);
    if (roll <= 0) return v;
    float s, c;
    // With a roll of a quarter turn, s is -1 and c is 0, so (1, 0) becomes (0, -1).
    QmxSinCosAngle(-roll, &s, &c);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z, v.w};
}

QmxVector GoalWithW(QmxVector v, float w) {
    v.w = w;
    return v;
}

}  // namespace

MomMatrixGoal::MomMatrixGoal(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount)
    : QmxMomentum(node, record, essences, essenceCount) {
    SetTag(VoMakeTag("MMTG"));
    SetIdentity(&m_Base);
    RecordAccess access(this, node);
    if (!access.BlockWithEntries(&m_Params, &m_Entries, "entry array")) return;
    m_States = AllocateStates<EntryState>(this, m_Params->entryCount);
    if (IsFailed()) return;
    // The count is set only once the states exist. An early return above leaves it at 0, so
    // GetGoal answers null instead of indexing a missing array.
    m_Count = m_Params->entryCount;
    for (int32_t i = 0; i < m_Count; ++i) {
        // The entries are const, so Retime and FirstFrame change these copies.
        m_States[i].start = m_Entries[i].start;
        m_States[i].goal = m_Entries[i].goal;
    }
    m_RepeatCounter = m_Params->repeatCount;
    Retime(node, true);
}

MomMatrixGoal::~MomMatrixGoal() {
    qmx::BufferFree(m_States);
}

const QmxVector* MomMatrixGoal::GetGoal(int32_t i) const {
    return i >= 0 && i < m_Count ? &m_States[i].goal : nullptr;
}

float MomMatrixGoal::DrawDuration(const MomMatrixGoalEntry& entry) const {
    if (entry.durationMinimum >= 0.0f) return QmxRandFloatRange(entry.durationMinimum, entry.duration);
    return entry.duration;
}

// Seeds clock and entry states from the start delay plus the time source, so a positive sum starts
// the sequence part-way through. A negative sum returns before any state or the clock is touched;
// a sum of 0 resets the states and draws durations but, unless timing was already on, hands out no
// elapsed time.
void MomMatrixGoal::Retime(QmxQuimbel* node, bool first) {
    const int32_t source = m_Params->timeSource;
    float offset = source == QMX_MOM_TIME_OWN ? 0.0f : QmxMomGetTime(node, source, 0.0f);
    if (offset < 0.0f) offset = 0.0f;
    m_Offset = offset;
    const float b = m_Params->startDelay + offset;
    if (b > 0.0f) m_Timing = true;
    if (b < 0.0f) return;
    m_Clock += b;
    float remaining = b;
    for (int32_t i = 0; i < m_Count; ++i) {
        const MomMatrixGoalEntry& entry = m_Entries[i];
        EntryState& st = m_States[i];
        st.elapsed = 0.0f;
        st.phase = kGoalIdle;
        st.duration = DrawDuration(entry);
        if (!m_Timing) continue;
        if (entry.start < 0.0f) {
            // Chained entries use up the head start in order: with b = 5 and durations 2 and 4,
            // the first gets 2 elapsed and the second the remaining 3.
            st.elapsed = remaining < st.duration ? remaining : st.duration;
            remaining -= st.elapsed;
        } else {
            if (b >= st.start) {
                const float since = b - st.start;
                st.elapsed = since < st.duration ? since : st.duration;
            } else if (first) {
                st.start = st.start - b;
            }
            // What is left after a timed entry feeds the chained ones behind it: b = 5, start 1
            // and duration 3 leave 1.
            const float left = b - st.start - st.duration;
            remaining = left > 0.0f ? left : 0.0f;
        }
        st.phase = kGoalRunning;
    }
}

// Rewrites a goal for its relative frame, using the target as it stands on the first frame. Frames
// 0, 2 and 4 add the previous converted goal, so steps of 1 and 2 along x in frame 0 end at 1 and
// 3. The vector helpers may alter w, hence the repeated restoring of the written one.
QmxVector MomMatrixGoal::ConvertGoal(const QmxVector& g, int32_t frame, const QmxMatrix& target,
                                     const QmxVector& previous, bool* converted) const {
    *converted = true;
    switch (frame) {
        case 0: return GoalWithW(qmx::Add(g, previous), g.w);
        case 1: {
            QmxMatrix inverse = target;
            MatrixInverseAffine(&inverse);
            return GoalWithW(TransformPoint(g, inverse), g.w);
        }
        case 2: return GoalWithW(qmx::Add(GoalTimesTranspose(GoalUnroll(g), target), previous), g.w);
        case 3: {
            const QmxVector world = GoalWithW(CameraPointToWorld(g), g.w);
            return GoalTimesTranspose(GoalUnroll(world), target);
        }
        case 4: {
            const QmxVector world = GoalWithW(CameraDirectionToWorld(g), g.w);
            return GoalWithW(qmx::Add(GoalTimesTranspose(GoalUnroll(world), target), previous), g.w);
        }
        default:
            // Other frames have no conversion of their own: the goal stays as written.
            *converted = false;
            return g;
    }
}

// Runs once, so goals drawn here are kept through all repeats. The durations drawn by the
// constructor's Retime are replaced here as well.
void MomMatrixGoal::FirstFrame(QmxQuimbel* node) {
    const QmxMatrix* target = TargetMatrix(node, m_Params->target);
    QmxVector previous{0.0f, 0.0f, 0.0f, 0.0f};
    for (int32_t i = 0; i < m_Count; ++i) {
        const MomMatrixGoalEntry& entry = m_Entries[i];
        EntryState& st = m_States[i];
        QmxVector goal = entry.goal;
        if (entry.randomGoal != 0) {
            const QmxVector& lo = entry.goalMinimum;
            goal.x = QmxRandFloatRange(lo.x, entry.goal.x);
            if (entry.randomSegment != 0) {
                const float span = entry.goal.x - lo.x;
                // One fraction serves all three axes, which keeps the point on the line between
                // minimum and goal. From (0, 10, 0) to (4, 20, 8), a drawn x of 1 gives f = 0.25
                // and the point (1, 12.5, 2). With no span in x, f is 0 and y and z stay at their
                // minimum.
                const float f = span != 0.0f ? (goal.x - lo.x) / span : 0.0f;
                goal.y = QmxLerp(lo.y, entry.goal.y, f);
                goal.z = QmxLerp(lo.z, entry.goal.z, f);
            } else {
                goal.y = QmxRandFloatRange(lo.y, entry.goal.y);
                goal.z = QmxRandFloatRange(lo.z, entry.goal.z);
                goal.w = QmxRandFloatRange(lo.w, entry.goal.w);
            }
        }
        st.duration = DrawDuration(entry);
        if (m_Params->mode == 3 && entry.kind == 0 && target != nullptr) {
            bool converted = false;
            goal = ConvertGoal(goal, entry.relativeFrame, *target, previous, &converted);
            if (converted) previous = goal;
        }
        st.goal = goal;
    }
    m_FirstDone = true;
}

// Treats the goal as a point in the followed node's or part's space and returns its world
// position, looked up anew at each call so that it tracks movement. If the node, its matrix or the
// part is not found, the goal is used as it is.
QmxVector MomMatrixGoal::FollowedGoal(QmxQuimbel* node, const MomMatrixGoalEntry& entry, const QmxVector& goal) const {
    QmxQuimbel* from = nullptr;
    switch (entry.followSearch) {
        case 0: from = node; break;
        case 1: from = node->GetParent(); break;
        case 2: from = node->GetRoot(); break;
        default: break;
    }
    QmxQuimbel* followed = from != nullptr ? from->FindByIdInTree(entry.followDataId) : nullptr;
    if (followed == nullptr) return goal;
    QmxMatrix m;
    SetIdentity(&m);
    SetTranslation(&m, goal);
    if (entry.followPart < 0) {
        if (followed->GetWorldMatrix() == nullptr) return goal;
        QmxMatrix world = *followed->GetWorldMatrix();
        PreMultiply(&world, m);
        return GoalWithW(Translation(world), goal.w);
    }
    QmxMatrix part;
    if (followed->GetPartWorldMatrix(&part, &m, entry.followPart) == 0) return goal;
    return GoalWithW(Translation(part), goal.w);
}

// Advances one sum according to the entry's method. It is also called for entries already done,
// because the sums restart every frame and must receive the finished contribution again. An
// unknown method never marks its entry done, so an entry chained behind it does not start.
void MomMatrixGoal::RunMethod(const MomMatrixGoalEntry& entry, EntryState& st, const QmxVector& g, QmxVector* sum,
                              bool* allDone) const {
    const float d = st.duration;
    const float t = st.elapsed;
    switch (entry.method) {
        case 0:
            if (t >= d) {
                *sum = g;
                st.phase = kGoalDone;
            } else {
                *allDone = false;
                // Blends from the sum left by earlier entries: a sum of 10, a goal of 20 and an
                // eased 0.5 give 15.
                if (d > kGoalEpsilon)
                    *sum = Add4(*sum, Scale4(Sub4(g, *sum), Ease(GoalCurve(entry.easing), t / d, entry.exponent)));
            }
            break;
        case 1: {
            const QmxVector toGoal = Sub4(g, *sum);
            const float length = std::sqrt(qmx::LengthSq(toGoal));
            // Already at the goal: there is no direction to move in, and nothing left to do.
            if (length == 0.0f) {
                *sum = g;
                st.phase = kGoalDone;
                break;
            }
            const QmxVector next = Add4(*sum, Scale4(toGoal, t * d / length));
            // The product falls to 0 or below once the step reaches or passes the goal, which then
            // snaps into place. A goal 10 away at speed 2 is 6 along at elapsed 3 and reached at
            // 5.
            if (qmx::Dot(Sub4(g, next), toGoal) < kGoalEpsilon) {
                *sum = g;
                st.phase = kGoalDone;
            } else {
                *sum = next;
                *allDone = false;
            }
            break;
        }
        case 2:
            // The goal is a velocity here, capped at the duration: 3 per unit of time over a
            // duration of 2 adds at most 6.
            if (t >= d) {
                *sum = Add4(*sum, Scale4(g, d));
                st.phase = kGoalDone;
            } else {
                *sum = Add4(*sum, Scale4(g, t));
                *allDone = false;
            }
            break;
        default: break;
    }
}

void MomMatrixGoal::Freeze(const QmxMatrix& w) {
    AddFlags(QMX_MOM_FLAG_FINISHED);
    m_Timing = false;
    m_Base = w;
}

void MomMatrixGoal::Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) {
    if (!m_FirstDone) FirstFrame(node);
    QmxMatrix* target = TargetMatrix(node, m_Params->target);
    if (target == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    const int32_t mode = m_Params->mode;
    if (IsFinished()) {
        // In mode 1 the stored matrix already contains the target's translation, so it must be
        // cleared or it would count twice.
        if (mode == 1) SetTranslation(target, {0.0f, 0.0f, 0.0f, 0.0f});
        PreMultiply(target, m_Base);
        *output = m_Base;
        *flag = 1;
        return;
    }
    // Sums per kind: translation, rotation, scale.
    QmxVector sums[3] = {{0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
    // Marks the kinds that contributed. In mode 2 this matters even for a zero sum, which the
    // camera conversion would turn into the camera's own position.
    bool seen[3] = {false, false, false};
    if (mode == 1) {
        sums[0] = Translation(*target);
        SetTranslation(target, {0.0f, 0.0f, 0.0f, 0.0f});
        seen[0] = true;
    }
    QmxMatrix w = m_Base;
    bool allDone = true;
    const float dt = node->GetTimeScale();
    for (int32_t i = 0; i < m_Count; ++i) {
        const MomMatrixGoalEntry& entry = m_Entries[i];
        EntryState& st = m_States[i];
        if (st.start < 0.0f) {
            // A chained entry waits for the one before it, which may finish earlier in this same
            // loop; the first entry has nothing to wait for.
            if (i > 0) {
                const EntryState& before = m_States[i - 1];
                if (before.phase != kGoalDone) {
                    allDone = false;
                    continue;
                }
                if (st.phase == kGoalIdle) {
                    const float carried = QmxFrac(before.duration);
                    if (carried > kGoalEpsilon) {
                        // Hands over the time past the previous entry's end: with a step of 1 and
                        // a duration of 2.5, that entry finishes at 3 and this one begins at 0.5.
                        st.elapsed = dt - carried;
                    } else if (!m_Timing) {
                        st.elapsed = 0.0f;
                    }
                    st.phase = kGoalRunning;
                }
            }
        } else {
            if (st.start > m_Clock) {
                allDone = false;
                continue;
            }
            if (st.phase == kGoalIdle) {
                // A start that falls between two frames keeps its remainder: start 2.5 seen at
                // clock 3 gives 0.5.
                st.elapsed = m_Clock - st.start;
                st.phase = kGoalRunning;
            }
        }
        QmxVector unused{0.0f, 0.0f, 0.0f, 0.0f};
        // An unknown kind works on a scratch vector, so its timing still runs and still holds back
        // chained entries.
        QmxVector* sum = entry.kind >= 0 && entry.kind <= 2 ? &sums[entry.kind] : &unused;
        const QmxVector goal = entry.kind == 0 && entry.follow != 0 ? FollowedGoal(node, entry, st.goal) : st.goal;
        RunMethod(entry, st, goal, sum, &allDone);
        if (entry.kind >= 0 && entry.kind <= 2) seen[entry.kind] = true;
        st.elapsed += dt;
    }
    // Each step acts in the local space of w, so the order matters: a point is scaled first, then
    // rotated, and the translation follows the axes of the base matrix.
    if (seen[0]) {
        QmxVector t = sums[0];
        if (mode == 2) t = CameraPointToWorld(t);
        TranslateLocal(&w, t);
    }
    if (seen[1]) PreMultiplyEuler(&w, sums[1]);
    if (seen[2]) PreMultiplyScale(&w, sums[2]);
    PreMultiply(target, w);
    *output = w;
    *flag = 1;

    if (m_Params->endTime >= 0.0f && m_Clock >= m_Offset + m_Params->endTime) {
        if (m_Params->loop == 0) {
            Freeze(w);
            return;
        }
        // With looping on, the end time cuts the pass short and goes through the same repeat
        // handling as a completed one.
        allDone = true;
    }
    if (!allDone) {
        m_Clock += dt;
        return;
    }
    // With keep set, the next pass builds on top of this result instead of the old base.
    if (m_Params->keep != 0) m_Base = w;
    m_RepeatCounter -= 1;
    // A repeat count of 0 freezes after the first pass and 2 after the third; a negative count
    // skips this test.
    if (m_Params->repeatCount >= 0 && m_RepeatCounter < 0) {
        Freeze(w);
        return;
    }
    for (int32_t i = 0; i < m_Count; ++i) {
        m_States[i].phase = kGoalIdle;
        m_States[i].elapsed = 0.0f;
    }
    // Must come before Retime, which adds its head start to the clock. The states are reset above
    // because Retime can return without touching them.
    m_Clock = 0.0f;
    if (m_Params->loop != 0) Retime(node, false);
}
