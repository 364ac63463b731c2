// The node factory and type-id function every essence class registers with the dispatcher.
#pragma once

#include <cstdint>

#include "effect/core/qmx_essence.h"

// Allocated through the runtime allocator (null without memory); a constructor that cannot use
// its data leaves the essence failed but still returns it.
template <class T>
QmxEssence* EscMakeEssence(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record) {
    try {
        return new T(control, record);
    } catch (...) {
        return nullptr;
    }
}

template <class T>
uint32_t EscTypeIdOf() {
    return T::kTypeId;
}
