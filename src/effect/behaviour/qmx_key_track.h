// The key-track player: free functions that step one track of a shot frame (find the current key,
// interpolate towards the next one, write the target field) and run the event lists its keys
// carry. A track's records stay as loaded; its run-time state is a QmxKeyTrack of the behaviour
// instance that plays it, so two instances of one record never share targets, times or keys.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "effect/behaviour/qmx_key_track_records.h"

class QmxQdtDataControl;
class QmxQuimbel;
struct QmxMomReference;

// The update handlers in table order (None: the track is never stepped).
enum class QmxKeyHandler : uint8_t { Update, UpdateEvents, UpdateReset, UpdateEventsReset, None };

enum class QmxKeyInterpolator : uint8_t {
    None,
    Step,
    FloatStep,
    FloatLinear,
    FloatQuadratic,
    FloatSmoothstep,
    FloatEased,
    SignedLinear,
    UnsignedLinear,
    SignedQuadratic,
    SignedSmoothstep,
    ColorLinear,
    ColorQuadratic,
    ColorSmoothstep,
};

// Track flags.
inline constexpr uint32_t QMX_TRACK_RELEASE = 0x1;
inline constexpr uint32_t QMX_TRACK_HOLD = 0x2;

// Step result flags.
inline constexpr uint32_t QMX_STEP_KEY_VALUE = 0x1;
inline constexpr uint32_t QMX_STEP_INTERPOLATED = 0x2;
inline constexpr uint32_t QMX_STEP_JUMPED = 0x20000000u;
inline constexpr uint32_t QMX_STEP_REWOUND_HOLD = 0x40000000u;
inline constexpr uint32_t QMX_STEP_KEY_CHANGED = 0x80000000u;

inline constexpr uint32_t QMX_VALUE_KIND_FLOAT = 2;
inline constexpr uint32_t QMX_VALUE_KIND_COUNT = 10;

namespace qmx::key {
inline float F32(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
inline uint32_t Bits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}
// Value kinds whose low byte is 2 hold f32 values and times.
inline bool IsFloatKind(uint32_t kind) { return (kind & 0xFFu) == QMX_VALUE_KIND_FLOAT; }
}  // namespace qmx::key

// Key layouts: 0 24-byte keys, 1 28-byte keys, 2 40-byte keys; -1 none.
int32_t QmxKeyLayoutOf(const QmxKeyParamRecord* parameters);
uint32_t QmxKeyStride(int32_t layout);

struct QmxKeyTrack {
    const QmxKeyTrackRecord* record = nullptr;
    uint32_t* target = nullptr;   // the target field; null: unbound
    uint32_t saved = 0;           // the field's value at binding
    uint32_t time = 0;            // f32 bits for float tracks
    int32_t current = -1;
    int32_t previous = -1;
    const QmxKeyParamRecord* parameters = nullptr;
    QmxKeyHandler handler = QmxKeyHandler::None;
    QmxKeyInterpolator interpolator = QmxKeyInterpolator::None;
    bool floatStep = false;       // advances by the float frame step
    uint32_t firstTime = 0;
    uint32_t lastTime = 0;
    void* targetItem = nullptr;
    uint32_t flags = 0;
    // Per key: the resolved event item (null: none).
    std::vector<void*> events;
    // The following track of the same instance; null for the last one.
    QmxKeyTrack* next = nullptr;
};

// A condition row or action of an event list linked to a track of the instance.
struct QmxKeyTrackLink {
    const void* entry;
    QmxKeyTrack* track;
};

// What the tracks of one behaviour instance share.
struct QmxKeyTrackSet {
    uint32_t frameStep = 0;
    float frameStepF32 = 0.0f;
    // Data addresses are checked against this control's node data (trusted without one).
    const QmxQdtDataControl* control = nullptr;
    std::vector<QmxKeyTrackLink> links;

    QmxKeyTrack* LinkedTrack(const void* entry) const;
};

struct QmxKeyFrameContext {
    QmxQuimbel* node;
    const QmxMomReference* header;
    const QmxKeyRecord* currentKey;
    const QmxShotFrameRecord* shotFrame;
    const QmxKeyTrackSet* instance;
    // Nesting of sub-lists being run (bounded, so a list that names itself ends).
    int32_t depth;
};

inline constexpr int32_t QMX_KEY_SUBLIST_DEPTH = 8;

using QmxKeyCallback = int32_t (*)(QmxKeyTrack* track, QmxKeyFrameContext* context,
                                   const QmxKeyParamRecord* parameters, uint32_t* flags);

// --- Tracks ---
void QmxKeyTrackInit(QmxKeyTrack* track);
void QmxKeyTrackSetRange(QmxKeyTrack* track);
QmxKeyHandler QmxKeyTrackSelectHandler(const QmxKeyTrack* track);
uint32_t QmxKeyTrackRunHandler(QmxKeyTrack* track, QmxKeyFrameContext* context);
uint32_t QmxKeyTrackUpdate(QmxKeyTrack* track, QmxKeyFrameContext* context);
uint32_t QmxKeyTrackUpdateEvents(QmxKeyTrack* track, QmxKeyFrameContext* context);
uint32_t QmxKeyTrackUpdateReset(QmxKeyTrack* track, QmxKeyFrameContext* context);
uint32_t QmxKeyTrackUpdateEventsReset(QmxKeyTrack* track, QmxKeyFrameContext* context);
uint32_t QmxKeyTrackStep(QmxKeyTrack* track, QmxKeyCallback callback, QmxKeyFrameContext* context);
int32_t QmxKeyTrackOnKey(QmxKeyTrack* track, QmxKeyFrameContext* context, const QmxKeyParamRecord* parameters,
                         uint32_t* flags);
void QmxKeyTrackEndFrame(QmxKeyTrack* track);
// Key `index` of the record's layout; null for a record without keys or an index outside them.
const QmxKeyRecord* QmxKeyTrackGetKey(const uint8_t* keys, int32_t index, const QmxKeyParamRecord* parameters);
const QmxKeyRecord* QmxKeyTrackKeyAt(const uint8_t* keys, int32_t index, int32_t layout);
// The key's control value; 0 for 24-byte keys, which carry none.
uint32_t QmxKeyControlValue(const QmxKeyRecord* key, int32_t layout);

// --- Interpolation ---
QmxKeyInterpolator QmxKeyGetInterpolator(uint32_t kind, uint16_t mode);
// a, b the earlier and later values, c the earlier key's control value; position as from
// QmxKeyPosition (f32 bits for floats, 20.12 fixed point otherwise).
uint32_t QmxKeyRunInterpolator(QmxKeyInterpolator interpolator, uint32_t a, uint32_t b, uint32_t c,
                               uint32_t position);
uint32_t QmxKeyInterpolate(uint32_t a, uint32_t b, uint32_t c, uint32_t kind, uint16_t mode, uint32_t position);
uint32_t QmxKeyPosition(const QmxKeyRecord* a, const QmxKeyRecord* b, uint32_t time, uint32_t kind);
float QmxKeyPositionF32(float aTime, float bTime, float time);
uint32_t QmxKeyPositionFixed(uint32_t aTime, uint32_t bTime, uint32_t time);

// --- Values ---
uint32_t QmxValueAdd(uint32_t a, uint32_t b, uint32_t kind);
uint32_t QmxValueAddByKind(uint32_t a, uint32_t b, uint32_t kind);
uint32_t QmxValueSubtractByKind(uint32_t a, uint32_t b, uint32_t kind);

// --- Items and event lists ---
void* QmxResolveItemReference(const QmxItemRef* reference, QmxQuimbel* node, const QmxMomReference* header);
uint32_t QmxTransitionEvaluate(QmxKeyTrack* track, const QmxTransitionItem* item, QmxKeyFrameContext* context,
                               uint32_t* flags);
int32_t QmxTransitionTest(QmxKeyFrameContext* context, const QmxConditionRow* row);
uint32_t QmxTransitionRunAction(QmxKeyTrack* track, const QmxTransitionAction* action, QmxKeyFrameContext* context,
                                uint32_t* flags);
void QmxTransitionRunSubList(QmxKeyTrack* track, const QmxTransitionAction* action, QmxKeyFrameContext* context,
                             uint32_t* flags);
QmxWorkItem* QmxTransitionSetWorkValue(const QmxTransitionAction* action, QmxKeyFrameContext* context);
int32_t QmxTransitionCompare(int32_t op, int32_t x, int32_t y);
uint32_t QmxKeyTrackJump(QmxKeyTrack* track, const QmxTransitionAction* action, QmxKeyFrameContext* context);
