// Event lists of key tracks: condition rows tested against input devices, script parameters,
// tiny data, the parameter set and other tracks, and the actions of the first row that holds
// (jumps, linked tracks, work values, sub-lists, node commands). Row and action arrays come
// from effect data and are checked against it before they are read.
#include <cstdlib>

#include "effect/behaviour/qmx_key_track.h"
#include "effect/core/essence/qmx_ref_id.h"
#include "effect/core/input/qmx_input.h"
#include "effect/core/input/qmx_input_backend.h"
#include "effect/core/qm_variant.h"
#include "effect/core/qmx_essence.h"
#include "effect/core/qmx_item_value.h"
#include "effect/core/qmx_node_record.h"
#include "effect/core/qmx_srpa.h"
#include "effect/scene/qdt_root.h"
#include "effect/scene/qmx_node_command.h"
#include "effect/scene/qmx_quimbel.h"
#include "effect/vm/qmx_script_system.h"
#include "effect/vm/vxl_kernel.h"
#include "framework/memory/arena.h"

namespace {

// The finished bit of a node's base flag word.
constexpr uint16_t kTransitionNodeFinished = 0x10;

const QmxQdtDataControl* KeyTransitionControl(const QmxKeyFrameContext* context) {
    return context->instance != nullptr ? context->instance->control : nullptr;
}

// Callers need only one null test, since an empty count, a null slot and a range outside the data
// all give null. The size is computed in 64 bits: 100000000 rows of 48 bytes would wrap in 32.
template <class T>
const T* KeyTransitionArray(const QmxKeyFrameContext* context, const Ptr32<T>& slot, int32_t count) {
    if (count <= 0 || !slot) return nullptr;
    const T* first = slot.get();
    return QmxHoldsItemData(KeyTransitionControl(context), first, uint64_t(count) * sizeof(T)) ? first : nullptr;
}

// Mode 1 rows count only while the track holds and has not been released, mode 2 rows only when
// the step flags report a key change; an unknown mode disables the row.
bool KeyRowModeAllows(const QmxKeyTrack* track, int32_t mode, uint32_t flags) {
    switch (mode) {
        case 0:
            return true;
        case 1:
            return (track->flags & QMX_TRACK_HOLD) != 0 && (track->flags & QMX_TRACK_RELEASE) == 0;
        case 2:
            return (flags & QMX_STEP_KEY_CHANGED) != 0;
        default:
            return false;
    }
}

// Condition 3's item test: the node's cell record (an arena offset from GetCellData slot 22)
// must name the item, and the item must be a cell arrangement node.
bool KeyMouseItemHolds(QmxKeyFrameContext* context, const QmxConditionRow* row) {
    auto* item = static_cast<const uint32_t*>(QmxResolveItemReference(&row->item, context->node, context->header));
    // A reference that resolves to nothing puts no limit on the item, so the mouse event alone
    // decides.
    if (item == nullptr) return true;
    const auto offset = static_cast<uint32_t>(context->node->GetCellData(22));
    const void* record = arena::AtOffset(offset);
    if (record == nullptr || !arena::ContainsRange(record, 4)) return false;
    return *static_cast<const uint32_t*>(record) == *item && QmxRefKindOf(*item) == 7;
}

bool KeyScriptParamEquals(int32_t index, int32_t value) {
    if (QmxScriptSystem::Get() == nullptr) return false;
    VxlKernel* kernel = QmxScriptSystem::GetKernel();
    if (kernel == nullptr) return false;
    QmVariant* param = kernel->GetParam(static_cast<uint16_t>(index));
    return param != nullptr && param->GetInt() == value;
}

// The root's type is checked first because the static_cast is valid only for a QdtRoot. A failed
// lookup counts as unequal, even for a value of 0.
bool KeyTinyEntryEquals(QmxQuimbel* node, int32_t key, int32_t value) {
    QmxQuimbel* root = node->GetRoot();
    if (root == nullptr || root->GetType() != QMX_NODE_TYPE_ROOT) return false;
    int32_t found = 0;
    uint32_t word2 = 0;
    uint32_t word3 = 0;
    return static_cast<QdtRoot*>(root)->FindTinyEntryS32(key, &found, &word2, &word3) == 1 && found == value;
}

QmxWorkItem* KeyResolveWorkItem(const QmxItemRef* reference, QmxKeyFrameContext* context) {
    return static_cast<QmxWorkItem*>(QmxIsHandleRef(QmxResolveItemReference(reference, context->node, context->header)));
}

// The track's own key at its current index.
const QmxKeyRecord* KeyCurrentOf(const QmxKeyTrack* track) {
    if (track->parameters == nullptr) return nullptr;
    return QmxKeyTrackGetKey(track->parameters->keys.get(), track->current, track->parameters);
}

// The result lies within 0 to count - 1, and count must be above 0 because it is a divisor. With b
// equal to 1, c is a step from the current key, otherwise it is the index itself. For 5 looping
// keys, a step of 4 from key 3 gives 7 % 5 = 2, and a step of -3 from key 1 gives -2, then 5 - 2 =
// 3. Without loop the same steps stop at 4 and 0.
int32_t KeyJumpTarget(const QmxKeyTrack* track, const QmxTransitionAction* action, int32_t count, bool loop) {
    int64_t n = action->c;
    if (action->b == 1) {
        n = int64_t(track->current) + action->c;
        if (action->c < 0) {
            if (n < 0) n = loop ? count - (std::llabs(n) % count) : 0;
        } else if (loop) {
            n %= count;
        } else if (n >= count) {
            n = count - 1;
        }
    }
    if (n > count - 1) n = count - 1;
    if (n < 0) n = 0;
    return static_cast<int32_t>(n);
}

}  // namespace

// The kind in the id selects an essence type, the node finds that essence with the header's hint
// (-1 without a header), and the essence looks up the element by id and index. The pointer is
// untyped, so the caller must know which record the kind stands for.
void* QmxResolveItemReference(const QmxItemRef* reference, QmxQuimbel* node, const QmxMomReference* header) {
    if (reference == nullptr || node == nullptr || reference->id == 0) return nullptr;
    const uint32_t type = QmxItemRefEssenceType(QmxRefKindOf(reference->id));
    if (type == 0 || reference->index < 0) return nullptr;
    QmxEssence* essence = node->FindEssence(type, header != nullptr ? header->essenceHint : -1);
    if (essence == nullptr) return nullptr;
    return essence->GetElement(reference->id, static_cast<uint32_t>(reference->index));
}

// Note the operand order: y is on the left. Op 2 with x 5 holds for y up to 5, op 3 for y from 5
// upward.
int32_t QmxTransitionCompare(int32_t op, int32_t x, int32_t y) {
    switch (op) {
        case 0:
            return y == x ? 1 : 0;
        case 1:
            return y != x ? 1 : 0;
        case 2:
            return y <= x ? 1 : 0;
        case 3:
            return y >= x ? 1 : 0;
        default:
            return 0;
    }
}

// Gives 1 when the condition holds, otherwise 0. A missing device, linked track or work item makes
// the row fail quietly, and an unknown kind does the same.
int32_t QmxTransitionTest(QmxKeyFrameContext* context, const QmxConditionRow* row) {
    QmxQuimbel* node = context->node;
    switch (row->kind) {
        case 1: {
            QmxPad* pad = QmxGetPad(row->a);
            return pad != nullptr && pad->IsButtonRepeat(row->b) != 0 ? 1 : 0;
        }
        case 2: {
            QmxKeyboard* keyboard = QmxGetKeyboard(0);
            return keyboard != nullptr && keyboard->IsKeyTriggered(row->a) != 0 ? 1 : 0;
        }
        case 3: {
            QmxMouse* mouse = QmxGetMouse(0);
            // Without the node test a row would pass on the selector event alone, because a null
            // node resolves no item and KeyMouseItemHolds takes that as no limit.
            if (mouse == nullptr || node == nullptr || mouse->IsSelectorEvent(row->a) == 0) return 0;
            return KeyMouseItemHolds(context, row) ? 1 : 0;
        }
        case 4:
            return 1;
        case 5:
            return node != nullptr && (node->GetFlags() & kTransitionNodeFinished) != 0 ? 1 : 0;
        case 6:
            return KeyScriptParamEquals(row->a, row->b) ? 1 : 0;
        case 7:
            return node != nullptr && KeyTinyEntryEquals(node, row->a, row->b) ? 1 : 0;
        case 8: {
            const QmxSrpa* srpa = QmxGetSrpa();
            return srpa != nullptr &&
                           srpa->GetInt(static_cast<uint32_t>(row->a), static_cast<uint32_t>(row->b), 0) == row->c
                       ? 1
                       : 0;
        }
        case 9: {
            const QmxKeyTrack* linked = context->instance != nullptr ? context->instance->LinkedTrack(row) : nullptr;
            return linked != nullptr ? QmxTransitionCompare(row->a, row->b, linked->current) : 0;
        }
        case 10: {
            const QmxWorkItem* work = KeyResolveWorkItem(&row->item, context);
            if (work == nullptr) return 0;
            // A nonzero a picks valueB, the field that action type 16 writes, so a row can wait
            // for a value set by another action.
            return QmxTransitionCompare(row->b, row->c, row->a == 0 ? work->valueA : work->valueB);
        }
        default:
            return 0;
    }
}

// Row order is priority: the first row that passes its mode and its test ends the search, even
// when its action array is empty or refused. flags is input and output at once, since mode 2 rows
// read it and jumps made by the actions add to it.
uint32_t QmxTransitionEvaluate(QmxKeyTrack* track, const QmxTransitionItem* item, QmxKeyFrameContext* context,
                               uint32_t* flags) {
    if (item == nullptr) return *flags;
    const QmxConditionRow* rows = KeyTransitionArray(context, item->rows, item->rowCount);
    if (rows == nullptr) return *flags;
    for (int32_t r = 0; r < item->rowCount; ++r) {
        const QmxConditionRow* row = &rows[r];
        if (!KeyRowModeAllows(track, row->mode, *flags) || QmxTransitionTest(context, row) != 1) continue;
        const QmxTransitionAction* actions = KeyTransitionArray(context, row->actions, row->actionCount);
        for (int32_t a = 0; actions != nullptr && a < row->actionCount; ++a)
            QmxTransitionRunAction(track, &actions[a], context, flags);
        break;
    }
    return *flags;
}

QmxWorkItem* QmxTransitionSetWorkValue(const QmxTransitionAction* action, QmxKeyFrameContext* context) {
    QmxWorkItem* work = KeyResolveWorkItem(&action->item, context);
    if (work != nullptr) work->valueB = action->a;
    return work;
}

// The list runs on the same track and flags word, so its rows see what earlier actions changed.
// The depth counter stops lists that refer to themselves or each other; each increment needs its
// decrement, or later sub-lists would be refused too early.
void QmxTransitionRunSubList(QmxKeyTrack* track, const QmxTransitionAction* action, QmxKeyFrameContext* context,
                             uint32_t* flags) {
    if (context->depth >= QMX_KEY_SUBLIST_DEPTH) return;
    auto* item = static_cast<const QmxTransitionItem*>(
        QmxIsTransitionRef(QmxResolveItemReference(&action->item, context->node, context->header)));
    if (item == nullptr) return;
    ++context->depth;
    QmxTransitionEvaluate(track, item, context, flags);
    --context->depth;
}

// Returns the step flags of this action alone and merges them into flags. A sub-list merges its
// own flags on the way and returns 0 here.
uint32_t QmxTransitionRunAction(QmxKeyTrack* track, const QmxTransitionAction* action, QmxKeyFrameContext* context,
                                uint32_t* flags) {
    uint32_t r = 0;
    switch (action->type) {
        case 1:
            r = QmxKeyTrackJump(track, action, context);
            break;
        case 2: {
            QmxKeyTrack* linked = context->instance != nullptr ? context->instance->LinkedTrack(action) : nullptr;
            r = linked != nullptr ? QmxKeyTrackJump(linked, action, context) : 0;
            break;
        }
        case 16:
            QmxTransitionSetWorkValue(action, context);
            break;
        case 17:
            QmxTransitionRunSubList(track, action, context, flags);
            break;
        default: {
            QmxNodeCommand command{};
            // Command codes lie 3 below the action types, so type 3 gives code 0 and type 10 gives
            // code 7. Type 15 replaces its code below.
            command.code = action->type - 3;
            command.mode = action->d;
            command.valueType = 0;
            command.id = action->a;
            command.value1 = action->b;
            command.value2 = action->c;
            command.floatValue = action->value;
            if (action->type == 15) {
                command.code = QMX_CMD_TINY_DATA;
                command.valueType = 1;
            }
            if (context->node != nullptr) QmxQuimbel::ExecuteCommand(context->node, &command, -1);
            break;
        }
    }
    // A jump settles the hold state again from this track's own current key: a wait key holds, any
    // other clears hold and release. The rewind that holds is left out because it has just set the
    // hold flag, which a first key without wait would clear again.
    if ((r & QMX_STEP_JUMPED) != 0 && (r & QMX_STEP_REWOUND_HOLD) == 0) {
        const QmxKeyRecord* key = KeyCurrentOf(track);
        if (key != nullptr && key->mode == QMX_KEY_MODE_WAIT)
            track->flags |= QMX_TRACK_HOLD;
        else
            track->flags &= ~(QMX_TRACK_HOLD | QMX_TRACK_RELEASE);
    }
    *flags |= r;
    return r;
}

// The action's a picks the operation: 1 releases, 2 seeks, 3 rewinds and holds, 4 rewinds and
// clears the hold. Release reports no jump.
uint32_t QmxKeyTrackJump(QmxKeyTrack* track, const QmxTransitionAction* action, QmxKeyFrameContext* context) {
    // An unbound track (no keys to jump between) is no track.
    if (track == nullptr || track->parameters == nullptr || track->parameters->keyCount <= 0) return 0;
    const QmxKeyParamRecord* p = track->parameters;
    const int32_t count = p->keyCount;
    const bool loop = (p->flags & QMX_KEY_PARAM_LOOP) != 0;
    uint32_t r = 0;
    switch (action->a) {
        case 1:
            track->flags |= QMX_TRACK_RELEASE;
            break;
        case 2: {
            track->current = KeyJumpTarget(track, action, count, loop);
            const QmxKeyRecord* key = QmxKeyTrackGetKey(p->keys.get(), track->current, p);
            if (key != nullptr) track->time = key->time;
            r = QMX_STEP_JUMPED;
            break;
        }
        case 3:
            track->time = 0;
            track->current = 0;
            track->flags = (track->flags & ~QMX_TRACK_RELEASE) | QMX_TRACK_HOLD;
            r = QMX_STEP_JUMPED | QMX_STEP_REWOUND_HOLD;
            break;
        case 4:
            track->flags &= ~QMX_TRACK_HOLD;
            track->time = 0;
            track->current = 0;
            r = QMX_STEP_JUMPED;
            break;
        default:
            break;
    }
    // A field that moves with the next track's field (the two words of an item reference).
    const QmxRefField* field = QmxItemFieldInfo(&track->record->target, static_cast<int32_t>(p->fieldIndex));
    // The whole action is passed on, so a relative seek counts from the next track's own key. The
    // chain ends at the last track, at one without keys, or at a field whose top type byte is 0.
    // The followers' flags are dropped.
    if (field != nullptr && (field->typeCode >> 24) != 0 && track->next != nullptr)
        QmxKeyTrackJump(track->next, action, context);
    return r;
}
