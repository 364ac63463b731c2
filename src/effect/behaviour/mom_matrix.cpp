/*
 * Moves, turns and scales a node's matrix, or faces it to the camera, through a list of channels.
 * MomMatrix prepares one ChannelState per channel in the constructor; Apply then picks the target
 * matrix, has ComputeValue refresh the active channels, builds a step matrix from each value and
 * multiplies it into both target and output. Channels run in array order, so each works on the
 * result of those before it, and they share m_Clock. MomTurnCamera does only the camera facing.
 * MomMatrixErase clears rotation and scale, or chosen translation components, from the world
 * matrix and records them in the output.
 */
#include "effect/behaviour/mom_matrix.h"

#include "effect/behaviour/mom_matrix_math.h"
#include "effect/behaviour/qmx_momentum_record.h"
#include "effect/core/qmx_buffer_heap.h"
#include "effect/core/qmx_env.h"
#include "effect/core/qmx_math.h"
#include "effect/core/qmx_random.h"
#include "effect/scene/qmx_quimbel.h"

namespace {

using namespace qmx::mom;

constexpr float kMomMatrixMinPeriod = 1e-7f;

// Offsets added to a channel's seed for each drawn value.
constexpr int32_t kMomSeedA = 0;
constexpr int32_t kMomSeedB = 3;
constexpr int32_t kMomSeedPeriod = 6;
constexpr int32_t kMomSeedPhase = 7;

struct MomChannelDraw {
    int32_t source;
    int32_t seed;
    bool oneDraw;

    float One(int32_t k, float lo, float hi) const {
        // Sources 0 and 1 read the random table at the channel's seed; the others ignore the seed
        // and draw afresh.
        if (source == 0 || source == 1) return QmxTableRandRange(seed + k, lo, hi);
        return QmxRandFloatRange(lo, hi);
    }
    // One draw serves all three components when the channel asks for it.
    QmxVector Vector(int32_t k, const QmxVector& lo, const QmxVector& hi) const {
        QmxVector v{One(k, lo.x, hi.x), 0.0f, 0.0f, lo.w};
        v.y = oneDraw ? v.x : One(k + 1, lo.y, hi.y);
        v.z = oneDraw ? v.x : One(k + 2, lo.z, hi.z);
        return v;
    }
};

// Degrees per time unit: a period of 90 gives 4. The lower limit keeps a zero period from dividing
// by zero and a negative one from reversing the wave.
float MomSpeedOf(float period) {
    return 360.0f / (period > kMomMatrixMinPeriod ? period : kMomMatrixMinPeriod);
}

// The values of these waveforms build up from zero, so as scales they are offsets to 1; the others
// give the scale itself.
bool MomScaleIsOffset(int32_t waveform) {
    return waveform == 1 || waveform == 2 || waveform == 5 || waveform == 6;
}

}  // namespace

MomMatrix::MomMatrix(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount)
    : QmxMomentum(node, record, essences, essenceCount) {
    SetTag(VoMakeTag("MTRA"));
    RecordAccess access(this, node);
    m_Params = access.Block<MomMatrixParams>("parameter block");
    if (m_Params == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    m_Channels = access.Array(m_Params->channels, m_Params->channelCount, "channel array");
    if (access.Refused()) return;
    m_States = AllocateStates<ChannelState>(this, m_Params->channelCount);
    if (IsFailed()) return;
    // Set only after the states are allocated, since Apply and GetChannelValue index m_States up
    // to it.
    m_Count = m_Params->channelCount;
    for (int32_t i = 0; i < m_Count; ++i) {
        const MomMatrixChannel& ch = m_Channels[i];
        ChannelState& st = m_States[i];
        switch (ch.waveform) {
            case 0:
            case 1: st.a = ch.a; break;
            case 2: st.a = ch.a, st.b = ch.b; break;
            case 3:
                st.a = ch.a, st.b = ch.b;
                st.speed = MomSpeedOf(ch.period);
                st.phase = ch.phase;
                break;
            case 4:
            case 5:
            case 6:
            case 7: DrawRandom(node, i); break;
            case 100: {
                uint32_t width = 0, height = 0;
                if (g_QmxEnv != nullptr) g_QmxEnv->GetScreenSize(&width, &height);
                // The period fields serve here as fractions of the screen size: 0.5 at a width of
                // 1920 gives 960. ComputeValue leaves this waveform alone, so the value stays as
                // set.
                st.value = {static_cast<float>(width) * ch.period, static_cast<float>(height) * ch.periodMax, 0.0f,
                            0.0f};
                break;
            }
            default: break;
        }
    }
}

MomMatrix::~MomMatrix() {
    qmx::BufferFree(m_States);
}

const QmxVector* MomMatrix::GetChannelValue(int32_t i) const {
    return i >= 0 && i < m_Count ? &m_States[i].value : nullptr;
}

void MomMatrix::DrawRandom(QmxQuimbel* node, int32_t i) {
    const MomMatrixChannel& ch = m_Channels[i];
    ChannelState& st = m_States[i];
    const MomChannelDraw draw{ch.randomSource, QmxMomGetSeed(node, ch.randomSource) + i, ch.oneDraw != 0};
    st.a = draw.Vector(kMomSeedA, ch.a, ch.aMax);
    if (ch.waveform == 6 || ch.waveform == 7) st.b = draw.Vector(kMomSeedB, ch.b, ch.bMax);
    if (ch.waveform == 7) {
        st.speed = MomSpeedOf(draw.One(kMomSeedPeriod, ch.period, ch.periodMax));
        st.phase = draw.One(kMomSeedPhase, ch.phase, ch.phaseMax);
    }
}

void MomMatrix::ComputeValue(QmxQuimbel* node, int32_t i, float dt) {
    const MomMatrixChannel& ch = m_Channels[i];
    ChannelState& st = m_States[i];
    // Source 3 draws new values each time the channel is computed; the other sources keep the
    // constructor's draw.
    if (ch.randomSource == 3 && ch.waveform >= 4 && ch.waveform <= 7) DrawRandom(node, i);
    const float clock = m_Clock;
    switch (ch.waveform) {
        case 0:
        case 4: st.value = st.a; break;
        case 1: st.value = Scale4(st.a, QmxMomGetTime(node, ch.timeSource, clock) - ch.start); break;
        case 2:
        case 6: {
            const float later = clock + dt;
            // Adds the exact integral of a + b * t over the frame, so the sum does not depend on
            // the frame step. With a 1, b 4, clock 2 and dt 1 the value grows by 1 + 4 * (9 - 4) /
            // 2 = 11.
            st.value = Add4(st.value, Add4(Scale4(st.a, dt), Scale4(st.b, (later * later - clock * clock) * 0.5f)));
            break;
        }
        case 3:
        case 7: {
            const float degrees = st.speed * QmxMomGetTime(node, ch.timeSource, clock) + st.phase;
            const float sine = QmxSinAngle(DegreesToAngle(degrees));
            const QmxVector mid = Scale4(Add4(st.a, st.b), 0.5f);
            const QmxVector half = Scale4(Sub4(st.a, st.b), 0.5f);
            // Sine 1 gives A and -1 gives B: A 10 and B 4 swing around 7 by 3.
            st.value = Add4(mid, Scale4(half, sine));
            break;
        }
        case 5: st.value = Add4(st.value, Scale4(st.a, dt)); break;
        default: break;
    }
}

QmxMatrix* MomMatrix::ChooseTarget(QmxQuimbel* node, bool* setsFlag) const {
    const int32_t hint = GetEssenceHint();
    *setsFlag = true;
    // An essence hint of 0 or more overrides the target parameter, and the flag is still set.
    if (hint >= 0) return TargetMatrix(node, hint);
    switch (m_Params->target) {
        case 0: return TargetMatrix(node, -1);
        case 1:
        case 2: *setsFlag = false; return TargetMatrix(node, m_Params->target);
        default: return nullptr;
    }
}

void MomMatrix::Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) {
    bool setsFlag = false;
    QmxMatrix* target = ChooseTarget(node, &setsFlag);
    // Leaving here also keeps m_Clock still, so the channels wait until there is a target.
    if (target == nullptr) return;
    if (setsFlag) *flag = 1;
    const float dt = node->GetTimeScale();
    for (int32_t i = 0; i < m_Count; ++i) {
        const MomMatrixChannel& ch = m_Channels[i];
        const bool ended = ch.end >= 0.0f && ch.end < m_Clock;
        if (ch.start > m_Clock || (ended && ch.hold == 0)) continue;
        // A held channel past its end skips the computation and keeps applying its last value.
        if (!ended && ch.kind < 100) ComputeValue(node, i, dt);
        const QmxVector value = m_States[i].value;
        QmxMatrix s;
        SetIdentity(&s);
        switch (ch.kind) {
            case 0: {
                QmxVector t = Translation(*target);
                switch (ch.translateMode) {
                    case 0:
                    case 1: t = value; break;
                    case 2: t = qmx::Add(t, value); break;
                    case 3: t = CameraPointToWorld(value); break;
                    case 4: t = qmx::Add(t, CameraDirectionToWorld(value)); break;
                    default: break;
                }
                SetTranslation(&s, t);
                break;
            }
            case 1: {
                // Angles that add up over time are reduced to less than a full turn, 730 becoming
                // 10.
                const QmxVector degrees{QmxFmod(value.x, 360.0f), QmxFmod(value.y, 360.0f), QmxFmod(value.z, 360.0f),
                                        0.0f};
                PreMultiplyEuler(&s, degrees);
                break;
            }
            case 2: {
                const float base = MomScaleIsOffset(ch.waveform) ? 1.0f : 0.0f;
                PreMultiplyScale(&s, {base + value.x, base + value.y, base + value.z, 0.0f});
                break;
            }
            default:
                // FaceCamera is handed both matrices, so the continue below skips the shared
                // multiplications. Kinds 100 to 104 become steps 0 to 4, and a.x takes the place
                // of MomTurnCamera's distance.
                if (ch.kind >= 100 && ch.kind <= 104) FaceCamera(ch.kind - 100, target, output, ch.a.x);
                continue;
        }
        PreMultiply(target, s);
        PreMultiply(output, s);
    }
    // Advanced once after the loop so that the channels of a frame share the same time.
    m_Clock += dt;
}

MomTurnCamera::MomTurnCamera(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount)
    : QmxMomentum(node, record, essences, essenceCount) {
    SetTag(VoMakeTag("MTCM"));
    RecordAccess access(this, node);
    m_Params = access.Block<MomTurnCameraParams>("parameter block");
    if (m_Params == nullptr) AddFlags(QMX_FLAG_FAILED);
}

void MomTurnCamera::Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) {
    QmxMatrix* world = node->GetWorldMatrix();
    if (world == nullptr) return;
    FaceCamera(m_Params->step, world, output, m_Params->distance);
    *flag = 1;
}

MomMatrixErase::MomMatrixErase(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount)
    : QmxMomentum(node, record, essences, essenceCount) {
    SetTag(VoMakeTag("MMER"));
    RecordAccess access(this, node);
    m_Params = access.Block<MomMatrixEraseParams>("parameter block");
    if (m_Params == nullptr) AddFlags(QMX_FLAG_FAILED);
}

void MomMatrixErase::Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) {
    QmxMatrix* world = node->GetWorldMatrix();
    if (world == nullptr) return;
    if (m_Params->strip != 0) {
        // The output must take over the rotation and scale rows before the world matrix is reset
        // to a bare translation.
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 4; ++c) output->m[r][c] = world->m[r][c];
        }
        const QmxVector kept = Translation(*world);
        SetIdentity(world);
        SetTranslation(world, kept);
        *flag = 1;
    }
    if (m_Params->zero[0] != 0 || m_Params->zero[1] != 0 || m_Params->zero[2] != 0) {
        for (int k = 0; k < 3; ++k) {
            if (m_Params->zero[k] == 0) continue;
            // The component is read before it is cleared: a world x of 5 leaves -5 in the output
            // and 0 in the world matrix.
            output->m[3][k] = -world->m[3][k];
            world->m[3][k] = 0.0f;
        }
        *flag = 1;
    }
}
