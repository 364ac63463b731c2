// The key-track step: the current key by time, interpolation towards the next key, the value
// written into the target field, and the four update handlers.
#include "effect/behaviour/qmx_key_track.h"

#include "effect/core/essence/qmx_ref_id.h"
#include "effect/core/qmx_item_value.h"

// The layout follows from the kind of the record's id, not from the keys themselves. The result -1
// turns into stride 0, which makes the key lookup return null.
int32_t QmxKeyLayoutOf(const QmxKeyParamRecord* parameters) {
    if (parameters == nullptr) return -1;
    switch (QmxRefKindOf(parameters->id)) {
        case 8:
            return 0;
        case 9:
            return 1;
        case 10:
            return 2;
        default:
            return -1;
    }
}

uint32_t QmxKeyStride(int32_t layout) {
    switch (layout) {
        case 0:
            return sizeof(QmxKeyRecord);
        case 1:
            return sizeof(QmxKeyOneRecord);
        case 2:
            return sizeof(QmxKeyFullRecord);
        default:
            return 0;
    }
}

QmxKeyTrack* QmxKeyTrackSet::LinkedTrack(const void* entry) const {
    for (const QmxKeyTrackLink& link : links) {
        if (link.entry == entry) return link.track;
    }
    return nullptr;
}

// Does not touch record, saved, the key time range, targetItem, events or next, so a reused track
// needs those set separately. An index of -1 means no key has been reached yet.
void QmxKeyTrackInit(QmxKeyTrack* track) {
    track->target = nullptr;
    track->time = 0;
    track->current = -1;
    track->previous = -1;
    track->parameters = nullptr;
    track->handler = QmxKeyHandler::None;
    track->interpolator = QmxKeyInterpolator::None;
    track->floatStep = false;
    track->flags = 0;
}

// Cannot check the upper end, since it does not know the key count; QmxKeyTrackGetKey does that
// first. Longer keys are also returned as QmxKeyRecord, so they must begin with the same fields.
const QmxKeyRecord* QmxKeyTrackKeyAt(const uint8_t* keys, int32_t index, int32_t layout) {
    const uint32_t stride = QmxKeyStride(layout);
    if (keys == nullptr || stride == 0 || index < 0) return nullptr;
    return reinterpret_cast<const QmxKeyRecord*>(keys + uint64_t(index) * stride);
}

const QmxKeyRecord* QmxKeyTrackGetKey(const uint8_t* keys, int32_t index, const QmxKeyParamRecord* parameters) {
    if (parameters == nullptr || index >= parameters->keyCount) return nullptr;
    return QmxKeyTrackKeyAt(keys, index, QmxKeyLayoutOf(parameters));
}

// Layout 2 is read through the 28-byte type as well, which requires control to sit at the same
// offset in both.
uint32_t QmxKeyControlValue(const QmxKeyRecord* key, int32_t layout) {
    if (key == nullptr || layout < 1) return 0;
    return reinterpret_cast<const QmxKeyOneRecord*>(key)->control;
}

// With no keys both lookups return null and the old range stays in place.
void QmxKeyTrackSetRange(QmxKeyTrack* track) {
    const QmxKeyParamRecord* p = track->parameters;
    if (p == nullptr) return;
    const QmxKeyRecord* first = QmxKeyTrackGetKey(p->keys.get(), 0, p);
    const QmxKeyRecord* last = QmxKeyTrackGetKey(p->keys.get(), p->keyCount - 1, p);
    if (first != nullptr) track->firstTime = first->time;
    if (last != nullptr) track->lastTime = last->time;
}

QmxKeyHandler QmxKeyTrackSelectHandler(const QmxKeyTrack* track) {
    if (track->record == nullptr || track->record->valueKind >= QMX_VALUE_KIND_COUNT) return QmxKeyHandler::None;
    const bool attached = QmxItemGetAttachedState(track->targetItem) != nullptr;
    const bool events = track->parameters != nullptr && (track->parameters->flags & QMX_KEY_PARAM_EVENTS) != 0;
    // The sum is the enum's own numbering: 2 for an attached state plus 1 for events, so both
    // together give 3, UpdateEventsReset. Reordering QmxKeyHandler would break this.
    return static_cast<QmxKeyHandler>((attached ? 2 : 0) + (events ? 1 : 0));
}

namespace {

// floatStep has to agree with the value kind, because QmxValueAdd decides by kind how to read
// these bits. Without an instance the step is 0 and time stands still.
uint32_t KeyFrameStep(const QmxKeyTrack* track, const QmxKeyFrameContext* context) {
    if (context->instance == nullptr) return 0;
    return track->floatStep ? qmx::key::Bits(context->instance->frameStepF32) : context->instance->frameStep;
}

void ResetAttachedOnKeyChange(const QmxKeyTrack* track, const QmxKeyFrameContext* context, uint32_t flags) {
    if ((flags & QMX_STEP_KEY_CHANGED) == 0) return;
    void* state = QmxItemGetAttachedState(track->targetItem);
    if (state != nullptr && context->instance != nullptr)
        QmxResetAttachedStateChecked(state, context->instance->control);
}

}  // namespace

// Picks the current key for the track's time, lets the callback react to it, writes the target and
// returns step flags. A bound track must have a record, since its value kind is read unchecked.
uint32_t QmxKeyTrackStep(QmxKeyTrack* track, QmxKeyCallback callback, QmxKeyFrameContext* context) {
    const QmxKeyParamRecord* p = track->parameters;
    if (track->target == nullptr || p == nullptr || p->keyCount <= 0) return 0;
    const uint32_t kind = track->record->valueKind;
    const uint32_t step = KeyFrameStep(track, context);
    const uint8_t* keys = p->keys.get();
    const int32_t count = p->keyCount;

    // Times are compared as raw unsigned words, for float tracks too. This orders non-negative
    // floats correctly (1.0 is 0x3F800000, 2.0 is 0x40000000), but a negative one would sort above
    // them all.
    if (track->time < track->firstTime) {
        *track->target = track->saved;
        track->time = QmxValueAdd(track->time, step, kind);
        // Both indices go back to -1, so reaching the first key is later reported as a key change.
        track->current = -1;
        track->previous = -1;
        context->currentKey = nullptr;
        return 0;
    }
    if (track->current < 0) track->current = 0;
    // Tested before the key search, so the last key is shown for at least one step before the
    // rewind. With four keys, current goes from 3 to 0 while previous is still 3, which reports a
    // key change. A held track does not rewind.
    if ((p->flags & QMX_KEY_PARAM_LOOP) != 0 && track->current >= count - 1 && (track->flags & QMX_TRACK_HOLD) == 0) {
        track->current = 0;
        track->time = 0;
    }
    const QmxKeyRecord* next = nullptr;
    // One step may pass several keys, and a key becomes current as soon as its time is reached:
    // keys at 0, 10 and 20 with time 12 end on index 1. If the walk reaches the last key, next
    // points at that same key, which is why last is tested before interpolating.
    while (track->current < count - 1) {
        next = QmxKeyTrackGetKey(keys, track->current + 1, p);
        if (track->time < next->time) break;
        ++track->current;
    }
    uint32_t flags = 0;
    if (track->current != track->previous) flags |= QMX_STEP_KEY_CHANGED;
    const bool last = track->current >= count - 1;
    const QmxKeyRecord* key = QmxKeyTrackGetKey(keys, track->current, p);
    if (key == nullptr) return 0;

    uint32_t value;
    int32_t advance = 1;
    bool jumped = false;
    if (callback != nullptr) {
        context->currentKey = key;
        // A result of 0 keeps time where it is, but the target is still written.
        advance = callback(track, context, p, &flags);
        if ((flags & QMX_STEP_JUMPED) != 0) {
            // The callback may have moved track->current, so the key is fetched again and its
            // value shown without interpolation; time is not advanced on this path. If no such key
            // exists, the target keeps its old value.
            key = QmxKeyTrackGetKey(keys, track->current, p);
            if (key == nullptr) return flags;
            flags |= QMX_STEP_KEY_VALUE;
            value = key->value;
            jumped = true;
        }
    }
    if (!jumped) {
        // Time is not advanced on the last key.
        if (last || next == nullptr) {
            flags |= QMX_STEP_KEY_VALUE;
            value = key->value;
        } else if (track->interpolator == QmxKeyInterpolator::None) {
            // A value kind and mode without an interpolator show the current key's value.
            flags |= QMX_STEP_KEY_VALUE;
            value = key->value;
            if (advance) track->time = QmxValueAdd(track->time, step, kind);
        } else {
            // Taken before time advances, so the value belongs to this step's time and not the
            // next one's.
            const uint32_t position = QmxKeyPosition(key, next, track->time, kind);
            flags |= QMX_STEP_INTERPOLATED;
            if (advance) track->time = QmxValueAdd(track->time, step, kind);
            value = QmxKeyRunInterpolator(track->interpolator, key->value, next->value,
                                          QmxKeyControlValue(key, QmxKeyLayoutOf(p)), position);
        }
    }
    *track->target = value;
    // For additive kinds the keys are offsets from the field's value at binding: saved 100 and a
    // key value of 5 write 105. Adding to saved rather than to the field's present content keeps
    // steps from piling up.
    if (QmxValueKindIsAdditive(kind)) *track->target = QmxValueAdd(*track->target, track->saved, kind);
    // Stored after the callback, so the key a jump landed on counts as seen and the next step
    // reports no change unless current moves again.
    track->previous = track->current;
    return flags;
}

uint32_t QmxKeyTrackUpdate(QmxKeyTrack* track, QmxKeyFrameContext* context) {
    return QmxKeyTrackStep(track, nullptr, context);
}

uint32_t QmxKeyTrackUpdateEvents(QmxKeyTrack* track, QmxKeyFrameContext* context) {
    return QmxKeyTrackStep(track, &QmxKeyTrackOnKey, context);
}

// The reset comes after the step, when the target already holds the new key's value. Before the
// first key the step returns 0, so nothing is reset.
uint32_t QmxKeyTrackUpdateReset(QmxKeyTrack* track, QmxKeyFrameContext* context) {
    const uint32_t flags = QmxKeyTrackUpdate(track, context);
    ResetAttachedOnKeyChange(track, context, flags);
    return flags;
}

uint32_t QmxKeyTrackUpdateEventsReset(QmxKeyTrack* track, QmxKeyFrameContext* context) {
    const uint32_t flags = QmxKeyTrackUpdateEvents(track, context);
    ResetAttachedOnKeyChange(track, context, flags);
    return flags;
}

uint32_t QmxKeyTrackRunHandler(QmxKeyTrack* track, QmxKeyFrameContext* context) {
    switch (track->handler) {
        case QmxKeyHandler::Update:
            return QmxKeyTrackUpdate(track, context);
        case QmxKeyHandler::UpdateEvents:
            return QmxKeyTrackUpdateEvents(track, context);
        case QmxKeyHandler::UpdateReset:
            return QmxKeyTrackUpdateReset(track, context);
        case QmxKeyHandler::UpdateEventsReset:
            return QmxKeyTrackUpdateEventsReset(track, context);
        case QmxKeyHandler::None:
            break;
    }
    return 0;
}

int32_t QmxKeyTrackOnKey(QmxKeyTrack* track, QmxKeyFrameContext* context, const QmxKeyParamRecord*,
                         uint32_t* flags) {
    const QmxKeyRecord* key = context->currentKey;
    // The hold is set only on the step that enters the key; once released, it is not set again
    // while that key stays current.
    if (key != nullptr && key->mode == QMX_KEY_MODE_WAIT && (*flags & QMX_STEP_KEY_CHANGED) != 0)
        track->flags |= QMX_TRACK_HOLD;
    // The list may be shorter than the key array, and keys beyond it have no event. An item is
    // evaluated on each step its key is current, not only on entry.
    if (track->current >= 0 && static_cast<size_t>(track->current) < track->events.size()) {
        auto* item = static_cast<const QmxTransitionItem*>(QmxIsTransitionRef(track->events[track->current]));
        if (item != nullptr) QmxTransitionEvaluate(track, item, context, flags);
    }
    // Read after the evaluation, so a change to the hold flag made there already decides whether
    // time moves in this step.
    return (track->flags & QMX_TRACK_HOLD) == 0 ? 1 : 0;
}

// A release takes effect only here, so a hold lasts through the frame in which it was released.
// Flags 0x3 become 0, while a hold alone (0x2) stays.
void QmxKeyTrackEndFrame(QmxKeyTrack* track) {
    if ((track->flags & QMX_TRACK_RELEASE) != 0) track->flags &= ~(QMX_TRACK_RELEASE | QMX_TRACK_HOLD);
}
