#include "effect/core/qmx_item_value.h"

#include "effect/core/qmx_qdt_data_control.h"
#include "framework/memory/arena.h"

namespace {

constexpr uint8_t kValueKindAdditive[12] = {1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0};

}  // namespace

int32_t QmxValueKindIsAdditive(uint32_t kind) {
    return kind < sizeof kValueKindAdditive ? kValueKindAdditive[kind] : 0;
}

void QmxResetAttachedState(void* state) {
    auto* s = static_cast<QmxAttachedState*>(state);
    if (s == nullptr || s->mode != 1 || !s->words) return;
    s->words.get()[0] = 0;
    s->words.get()[1] = 0;
}

bool QmxHoldsItemData(const QmxQdtDataControl* control, const void* p, uint64_t bytes) {
    if (p == nullptr || !arena::ContainsRange(p, bytes)) return false;
    if (control == nullptr) return true;
    return control->HoldsNodeData(arena::OffsetOf(p), bytes);
}

bool QmxResetAttachedStateChecked(void* state, const QmxQdtDataControl* control) {
    if (!QmxHoldsItemData(control, state, sizeof(QmxAttachedState))) return false;
    auto* s = static_cast<QmxAttachedState*>(state);
    if (s->mode != 1) return true;
    if (!s->words || !QmxHoldsItemData(control, s->words.get(), 8)) return false;
    QmxResetAttachedState(state);
    return true;
}
