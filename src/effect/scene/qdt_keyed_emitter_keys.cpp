// The key lists of the keyed emitters: colour, size, texture cells, speed and the drift path.
#include <algorithm>

#include "effect/core/qmx_math.h"
#include "effect/core/qmx_material.h"
#include "effect/core/qmx_random.h"
#include "effect/scene/qdt_keyed_emitter.h"
#include "effect/scene/qdt_particle_shared.h"

namespace {

// Periods and durations at or below this count as zero, so none of them is used as a divisor.
constexpr float kKeysEpsilon = 1e-7f;
constexpr float kKeysAngleUnits = 182.04445f;  // 16-bit angle units per degree

// The wave angle of a key at time t, in 16-bit units; a period not above the epsilon leaves the
// phase alone (no division by it).
int32_t KeysWaveAngle(float t, float period, float phase) {
    float degrees = phase;
    // With period 2, phase 90 and t 2.5 the remainder 0.5 is a quarter turn, so degrees becomes
    // 180 and the result 32768.
    if (period > kKeysEpsilon) degrees += QmxFmod(t, period) / period * 360.0f;
    if (degrees > 360.0f) degrees = QmxFmod(degrees, 360.0f);
    return qmxparticle::Truncate(degrees * kKeysAngleUnits);
}

// Modes other than 4 return the A size and ignore t; mode 4 swings between the A and B sizes along
// a sine wave.
void KeysEvalSize(const _qdtParticle2SizeKey& key, float t, float* width, float* height) {
    if (key.mode != 4) {
        *width = key.widthA;
        *height = key.heightA;
        return;
    }
    // The sine's range of -1 to 1 is mapped onto B to A: with A 3 and B 1, a sine of -1 gives 1, 0
    // gives 2 and 1 gives 3.
    const float s = QmxSinAngle(KeysWaveAngle(t, key.wavePeriod, key.wavePhase));
    *width = (key.widthA - key.widthB) / 2.0f * s + (key.widthA - key.widthB) / 2.0f + key.widthB;
    *height = (key.heightA - key.heightB) / 2.0f * s + (key.heightA - key.heightB) / 2.0f + key.heightB;
}

// Moves a key index on when its time has reached the key's duration: true when it moved.
template <class Key>
bool KeysAdvance(const Key* keys, int32_t count, bool loop, float* time, int32_t* index) {
    // One call crosses at most one key and carries the surplus over: durations 1 and 2 with time
    // 1.25 give index 1 and time 0.25.
    if (*time < keys[*index].duration) return false;
    *time -= keys[*index].duration;
    if (++*index >= count) {
        // Without a loop the last key is held with its time pinned to its duration, which keeps
        // the callers' blend ratio at 1, so that key shows in full.
        if (loop) {
            *index = 0;
        } else {
            *index = count - 1;
            *time = keys[*index].duration;
        }
    }
    return true;
}

}  // namespace

// Sets only keyColour; StartColour and StepColour do the blend with the previous key and the
// material afterwards.
void QdtKeyedEmitter::EvalColourKey(const _qdtParticle2ColorKey& key, _qdtParticle2Item* p) const {
    if (key.mode == 1) {
        // The random colour is drawn once per entry: clearing the flag here keeps it steady until
        // StepColour sets the flag again.
        if ((p->flags & QMX_PARTICLE2_KEY_ENTERED) != 0) {
            p->keyColour = QmxRandomColor(key.colourB, key.colourA);
            p->flags &= ~QMX_PARTICLE2_KEY_ENTERED;
        }
    } else if (key.mode == 4) {
        p->keyColour = QmxWaveColor(key.colourB, key.colourA, KeysWaveAngle(p->colourTime, key.wavePeriod, key.wavePhase));
    } else {
        p->keyColour = key.colourA;
    }
}

void QdtKeyedEmitter::StartColour(_qdtParticle2Item* p) const {
    const QdtKeyedRecord& r = m_Keyed;
    uint32_t colour = 0xFFFFFFFFu;
    if (r.colourKeyCount == 1) {
        EvalColourKey(r.colourKeys[0], p);
        colour = p->keyColour;
    } else if (r.colourKeyCount > 1) {
        // A new particle has no earlier key, so the last key of the list plays that part: a fresh
        // draw for mode 1, the midpoint of its two colours for mode 4, colour A otherwise.
        const _qdtParticle2ColorKey& last = r.colourKeys[r.colourKeyCount - 1];
        if (last.mode == 1) p->previousKeyColour = QmxRandomColor(last.colourB, last.colourA);
        else if (last.mode == 4) p->previousKeyColour = QmxLerpColor(last.colourA, last.colourB, 0.5f);
        else p->previousKeyColour = last.colourA;
        const _qdtParticle2ColorKey& first = r.colourKeys[0];
        EvalColourKey(first, p);
        colour = p->keyColour;
        if (first.blend == 1 && first.duration > kKeysEpsilon)
            colour = QmxLerpColor(p->previousKeyColour, p->keyColour, p->colourTime / first.duration);
    } else {
        // Without keys StepColour evaluates nothing and reuses keyColour, so white has to be
        // stored here.
        p->keyColour = colour;
    }
    p->colour = QmxBlendColor(m_MaterialColour, colour, r.colourBlendMode);
}

void QdtKeyedEmitter::StepColour(_qdtParticle2Item* p) const {
    const QdtKeyedRecord& r = m_Keyed;
    uint32_t colour = p->keyColour;
    if (r.colourKeyCount == 1) {
        EvalColourKey(r.colourKeys[0], p);
        colour = p->keyColour;
    } else if (r.colourKeyCount > 1) {
        // EvalColourKey overwrites keyColour, so the old value is kept first; on a key change it
        // becomes the colour the next blend starts from.
        const uint32_t before = p->keyColour;
        if (KeysAdvance(r.colourKeys, r.colourKeyCount, r.colourKeysLoop != 0, &p->colourTime, &p->colourKey)) {
            p->previousKeyColour = before;
            p->flags |= QMX_PARTICLE2_KEY_ENTERED;
        }
        const _qdtParticle2ColorKey& key = r.colourKeys[p->colourKey];
        EvalColourKey(key, p);
        colour = p->keyColour;
        if (key.blend == 1) {
            if (key.duration > kKeysEpsilon) {
                const float t = p->colourTime / key.duration;
                // With duration 2 and colourTime 0.5 the colour is a quarter of the way from the
                // previous key. The ratio can pass 1, because KeysAdvance crosses only one key per
                // call; then the key's own colour is used.
                colour = t >= 1.0f ? p->keyColour : QmxLerpColor(p->previousKeyColour, p->keyColour, t);
            } else {
                colour = p->previousKeyColour;
            }
        }
    }
    p->colour = QmxBlendColor(m_MaterialColour, colour, r.colourBlendMode);
}

void QdtKeyedEmitter::StartSize(_qdtParticle2Item* p) const {
    const QdtKeyedRecord& r = m_Keyed;
    float* f = p->sizeFactors;
    // Slots 0 and 2 hold the width and height factors of the current key, slots 1 and 3 those of
    // the previous one.
    f[0] = f[1] = f[2] = f[3] = 1.0f;
    if (r.sizeKeyCount == 1) {
        KeysEvalSize(r.sizeKeys[0], 0.0f, &f[0], &f[2]);
        f[1] = f[0], f[3] = f[2];
    } else if (r.sizeKeyCount > 1) {
        const _qdtParticle2SizeKey& last = r.sizeKeys[r.sizeKeyCount - 1];
        // The last key is evaluated at its end, so a wave key hands over the size it would have
        // when the list wraps to the first key.
        KeysEvalSize(last, last.duration, &f[1], &f[3]);
        KeysEvalSize(r.sizeKeys[0], 0.0f, &f[0], &f[2]);
    }
    const bool fromPrevious = r.sizeKeyCount > 1 && r.sizeKeys[0].duration > kKeysEpsilon;
    // The factor multiplies the half sizes in place, so they must hold the unscaled size on entry
    // and a second call would scale twice. StepSize works from the base sizes instead and does not
    // build up.
    p->halfWidth *= fromPrevious ? f[1] : f[0];
    p->halfHeight *= fromPrevious ? f[3] : f[2];
}

void QdtKeyedEmitter::StepSize(_qdtParticle2Item* p) const {
    const QdtKeyedRecord& r = m_Keyed;
    float* f = p->sizeFactors;
    float width = 1.0f, height = 1.0f;
    if (r.sizeKeyCount == 1) {
        KeysEvalSize(r.sizeKeys[0], p->sizeTime, &width, &height);
    } else if (r.sizeKeyCount > 1) {
        if (KeysAdvance(r.sizeKeys, r.sizeKeyCount, r.sizeKeysLoop != 0, &p->sizeTime, &p->sizeKey)) {
            // The old factors must move to the previous slots before KeysEvalSize overwrites slots
            // 0 and 2.
            f[1] = f[0];
            f[3] = f[2];
        }
        const _qdtParticle2SizeKey& key = r.sizeKeys[p->sizeKey];
        KeysEvalSize(key, p->sizeTime, &f[0], &f[2]);
        // With duration 2, sizeTime 0.5 and width factors going from 1 to 3, t is 0.25 and the
        // width factor 1.5.
        const float t = key.duration > kKeysEpsilon ? p->sizeTime / key.duration : 0.0f;
        width = QmxLerp(f[1], f[0], t);
        height = QmxLerp(f[3], f[2], t);
    }
    p->halfWidth = width * p->baseHalfWidth;
    p->halfHeight = height * p->baseHalfHeight;
}

// Cells are numbered row by row: cell 5 of a grid 4 columns wide is column 1, row 1. The column
// count must not be zero.
void QdtKeyedEmitter::SetCellRectangle(_qdtParticle2Item* p) const {
    const int32_t column = p->cell % m_Columns;
    const int32_t row = p->cell / m_Columns;
    p->uLeft = static_cast<float>(column) * m_InverseColumns;
    p->vTop = static_cast<float>(row) * m_InverseRows;
    p->uRight = p->uLeft + m_InverseColumns;
    p->vBottom = p->vTop + m_InverseRows;
}

void QdtKeyedEmitter::StepCell(_qdtParticle2Item* p) const {
    // At most one cell change happens per call; surplus time stays in cellTime for the next one.
    if (p->cellTime < m_FramesPerCell) return;
    p->cellTime -= m_FramesPerCell;
    const int32_t mode = m_Keyed.cellMode;
    if (mode == 0 || mode == 1) {
        if (++p->cell > m_LastCell) p->cell = m_Keyed.cellsLoop != 0 ? 0 : m_LastCell;
    } else if (mode == 10 && p->cell > 0) {
        int32_t c = QmxRandInt(static_cast<uint32_t>(m_LastCell - 1));
        // Moving a draw at or above the present cell up by one keeps that cell from being picked
        // again: at cell 3 a draw of 2 stays 2 and a draw of 3 becomes 4.
        if (c >= p->cell) ++c;
        p->cell = c > m_LastCell ? 0 : c;
    }
    SetCellRectangle(p);
}

// Besides returning the factor, this moves the particle's speed time and key on. Key k's duration
// is the time taken to go from key k - 1 to key k, so key 0's duration is not used.
float QdtKeyedEmitter::SpeedFactor(_qdtParticle2Item* p) const {
    const QdtKeyedRecord& r = m_Keyed;
    if (r.speedKeyCount < 1) return 1.0f;
    if (r.speedKeyCount < 2) return r.speedKeys[0].factor;
    const _qdtParticle2SpeedKey* keys = r.speedKeys;
    // A loop whose keys last no time at all would never move the time on: it holds the last key.
    float cycle = 0.0f;
    for (int32_t k = 1; k < r.speedKeyCount; ++k) cycle += keys[k].duration > 0.0f ? keys[k].duration : 0.0f;
    const bool loop = r.speedKeysLoop != 0 && cycle > kKeysEpsilon;
    // speedKey names the key at the end of the current stretch, so it must be at least 1 for the
    // read of the key before it.
    if (p->speedKey < 1 || p->speedKey >= r.speedKeyCount) p->speedKey = 1;
    // Unlike KeysAdvance this crosses as many keys as the time covers. With keys 1 and 2 lasting 1
    // each and a loop, time 2.5 ends halfway between keys 0 and 1.
    while (p->speedTime > keys[p->speedKey].duration) {
        p->speedTime -= keys[p->speedKey].duration;
        if (++p->speedKey >= r.speedKeyCount) {
            if (loop) {
                p->speedKey = 1;
            } else {
                p->speedKey = r.speedKeyCount - 1;
                p->speedTime = keys[p->speedKey].duration;
                break;
            }
        }
    }
    const _qdtParticle2SpeedKey& key = keys[p->speedKey];
    // A key of no duration takes effect at once, with its full factor.
    const float t = key.duration > kKeysEpsilon ? p->speedTime / key.duration : 1.0f;
    return QmxLerp(keys[p->speedKey - 1].factor, key.factor, t);
}

// Fills the slot of the current path key, so m_PathKey has to be set before the call.
void QdtKeyedEmitter::NewPathValue(int32_t seed) {
    const _qdtParticle2PathKey& key = m_Keyed.pathKeys[m_PathKey];
    m_PathValues[m_PathKey] = QmxVector{RandRange(Seed(seed, 20), key.valueStart.x, key.valueEnd.x),
                                        RandRange(Seed(seed, 21), key.valueStart.y, key.valueEnd.y),
                                        RandRange(Seed(seed, 22), key.valueStart.z, key.valueEnd.z), 0.0f};
}

// Needs at least one path key. A single key gives a constant drift and leaves the path time alone;
// several keys ease from the last drift to each new value.
QmxVector QdtKeyedEmitter::StepPath(int32_t seed, float dt) {
    if (m_Keyed.pathKeyCount == 1) return qmx::Scale(m_PathValues[0], dt);
    const _qdtParticle2PathKey& key = m_Keyed.pathKeys[m_PathKey];
    QmxVector drift{};
    // A pausing key gives zero drift, and since that is saved as the last drift, the following key
    // eases in from rest.
    if (key.pause == 0) {
        float c = 1.0f;
        // With duration 2 and path time 0.5, c is 0.25: three quarters of the last drift plus a
        // quarter of the key's value.
        if (key.duration > kKeysEpsilon) c = std::min(m_PathTime / key.duration, 1.0f);
        drift = qmx::Add(qmx::Scale(m_LastDrift, 1.0f - c), qmx::Scale(m_PathValues[m_PathKey], c));
    }
    // The key index moves before NewPathValue, which writes to the new key's slot. This call still
    // returns the finished key's drift; the new value counts from the next call. Time beyond the
    // duration is dropped.
    if (m_PathTime >= key.duration) {
        m_PathKey = m_PathKey + 1 >= m_Keyed.pathKeyCount ? 0 : m_PathKey + 1;
        m_PathTime = 0.0f;
        m_LastDrift = drift;
        NewPathValue(seed);
    }
    m_PathTime += dt;
    return qmx::Scale(drift, dt);
}
