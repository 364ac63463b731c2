// Key tracks built by the program in arena memory (no data control: trusted), bound by hand the
// way the shot-frame behaviour binds them, and stepped with a frame context on a test node.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "effect/behaviour/qmx_key_track.h"
#include "effect/core/essence/qmx_ref_id.h"
#include "framework/memory/arena.h"

namespace keytest {

struct KeyDef {
    // The value is a raw 32-bit word, so a test for a float kind has to store the bits of the
    // float. The control word is written just for key layouts from 1 up.
    uint32_t time;
    uint32_t value;
    uint8_t mode = 0;
    uint32_t control = 0;
};

struct TrackDef {
    uint32_t kind = 1;
    uint32_t paramKind = 9;  // 28-byte keys
    uint32_t flags = 0;
    uint16_t mode = 1;
    std::vector<KeyDef> keys;
    uint32_t saved = 0;
    QmxItemRef target = {0, 0};
    uint32_t fieldIndex = 0;
};

// The number has to stay below 1 << QMX_REF_KIND_SHIFT, otherwise it carries into the kind.
inline constexpr uint32_t RefId(uint32_t kind, uint32_t number = 0) {
    return (kind << QMX_REF_KIND_SHIFT) + number;
}

// Owns one arena block and hands out pieces of it that stay valid until the rig is destroyed;
// nothing is freed singly. Copying is deleted because two rigs would free the same pages.
class KeyRig {
public:
    KeyRig() : m_Memory(static_cast<uint8_t*>(arena::AllocatePages(kSize))) {}
    ~KeyRig() { arena::FreePages(m_Memory); }
    KeyRig(const KeyRig&) = delete;
    KeyRig& operator=(const KeyRig&) = delete;

    template <class T>
    T* Alloc(size_t count = 1) {
        // Rounds the offset up to 8, so 13 becomes 16. No constructor is run and the offset is not
        // checked against kSize, so a test's records together have to fit in 64 KB.
        m_Used = (m_Used + 7) & ~size_t(7);
        T* p = reinterpret_cast<T*>(m_Memory + m_Used);
        m_Used += sizeof(T) * count;
        return p;
    }

    // Writes the record, parameters and keys into the arena, then binds a track to them. The
    // returned reference stays valid while more tracks are added, since a deque does not move its
    // elements when it grows at the end.
    QmxKeyTrack& Track(const TrackDef& def) {
        auto* record = Alloc<QmxKeyTrackRecord>();
        record->valueKind = def.kind;
        record->target = def.target;
        record->parameters = {RefId(def.paramKind), 0};
        auto* p = Alloc<QmxKeyParamRecord>();
        p->id = RefId(def.paramKind);
        p->fieldIndex = def.fieldIndex;
        p->flags = def.flags;
        p->mode = def.mode;
        p->keyCount = static_cast<int32_t>(def.keys.size());
        // The layout is worked out from the parameter record, so its fields are filled in first;
        // stride and key positions depend on it.
        const int32_t layout = QmxKeyLayoutOf(p);
        // The four extra bytes keep the block from being empty when a track has no keys.
        auto* keys = Alloc<uint8_t>(QmxKeyStride(layout) * def.keys.size() + 4);
        p->keys.set(keys);
        for (size_t k = 0; k < def.keys.size(); ++k) {
            auto* key = const_cast<QmxKeyRecord*>(QmxKeyTrackKeyAt(keys, static_cast<int32_t>(k), layout));
            key->time = def.keys[k].time;
            key->value = def.keys[k].value;
            key->mode = def.keys[k].mode;
            if (layout >= 1) reinterpret_cast<QmxKeyOneRecord*>(key)->control = def.keys[k].control;
        }
        auto* target = Alloc<uint32_t>();
        *target = def.saved;

        QmxKeyTrack& track = tracks.emplace_back();
        // Chains the tracks in the order they were made, by linking the one before to the new one.
        if (tracks.size() > 1) tracks[tracks.size() - 2].next = &track;
        track.record = record;
        QmxKeyTrackInit(&track);
        track.parameters = p;
        track.target = target;
        // Keeps the value the target held before the track first writes to it.
        track.saved = *target;
        track.floatStep = qmx::key::IsFloatKind(def.kind);
        // Range and handler are worked out from the track, so both calls come after its parameters
        // and target are bound.
        QmxKeyTrackSetRange(&track);
        track.handler = QmxKeyTrackSelectHandler(&track);
        track.interpolator = QmxKeyGetInterpolator(def.kind, def.mode);
        // One slot per key, all empty at first.
        track.events.assign(def.keys.size(), nullptr);
        return track;
    }

    // A transition item of the rows, each row with its actions.
    QmxTransitionItem* Transition(const std::vector<QmxConditionRow>& rows,
                                  const std::vector<std::vector<QmxTransitionAction>>& actions) {
        auto* item = Alloc<QmxTransitionItem>();
        item->id = RefId(11);
        item->rowCount = static_cast<int32_t>(rows.size());
        auto* r = Alloc<QmxConditionRow>(rows.size());
        item->rows.set(r);
        for (size_t i = 0; i < rows.size(); ++i) {
            r[i] = rows[i];
            // A row without a matching action list gets an empty one; the const reference keeps
            // that temporary alive for the loop body.
            const std::vector<QmxTransitionAction>& list = i < actions.size() ? actions[i] : std::vector<QmxTransitionAction>{};
            auto* a = Alloc<QmxTransitionAction>(list.size() + 1);
            for (size_t k = 0; k < list.size(); ++k) a[k] = list[k];
            // Set after the row was copied, since the copy would overwrite the pointer and count
            // with those of the test's row.
            r[i].actions.set(a);
            r[i].actionCount = static_cast<int32_t>(list.size());
        }
        return item;
    }

    uint32_t Step(QmxKeyTrack& track, QmxQuimbel* node = nullptr) {
        // All steps share the rig's one set, so what a track leaves there is visible to the next.
        QmxKeyFrameContext context{node, nullptr, nullptr, nullptr, &set, 0};
        return QmxKeyTrackRunHandler(&track, &context);
    }
    // One behaviour frame: every track steps, then the end of frame.
    void Frame(QmxQuimbel* node = nullptr) {
        // All tracks step before the first one ends its frame, so no track sees another already
        // closed for this frame.
        for (QmxKeyTrack& t : tracks) Step(t, node);
        for (QmxKeyTrack& t : tracks) QmxKeyTrackEndFrame(&t);
    }

    std::deque<QmxKeyTrack> tracks;
    QmxKeyTrackSet set;

private:
    static constexpr size_t kSize = 1u << 16;
    uint8_t* m_Memory;
    size_t m_Used = 0;
};

inline QmxConditionRow Row(int32_t kind, int32_t mode, int32_t a = 0, int32_t b = 0, int32_t c = 0) {
    QmxConditionRow row{};
    row.kind = kind;
    row.mode = mode;
    row.a = a;
    row.b = b;
    row.c = c;
    return row;
}

inline QmxTransitionAction Action(int32_t type, int32_t a = 0, int32_t b = 0, int32_t c = 0, int32_t d = 0) {
    QmxTransitionAction action{};
    action.type = type;
    action.a = a;
    action.b = b;
    action.c = c;
    action.d = d;
    return action;
}

}  // namespace keytest
