// The behaviour type table: every type id with its object tag, class name and registration
// position, and the registration of the types that are built. A row without a factory registers
// nothing; building a type means giving its row a factory (QmxMomFactoryOf / QmxMomTypeIdOf).
#pragma once

#include <cstdint>

#include "effect/behaviour/qmx_momentum.h"
#include "effect/core/qmx_kernel.h"

struct QmxMomTypeRow {
    uint32_t typeId;
    const char* tag;        // the object tag the type's constructor stores
    const char* className;
    int32_t position;       // registration order, 0 first
    QmxMomFactory factory;  // null: not built, nothing registered
    QmxTypeIdFunction typeIdFunction;
};

inline constexpr int32_t QMX_MOM_TYPE_COUNT = 40;

// The 40 rows in type-id order.
const QmxMomTypeRow* QmxMomTypeTable();
// The row of a type id; null for an id outside the table.
const QmxMomTypeRow* QmxFindMomTypeRow(uint32_t typeId);
// The rows in registration order (QMX_MOM_TYPE_COUNT entries).
void QmxMomTypesInRegistrationOrder(const QmxMomTypeRow* out[QMX_MOM_TYPE_COUNT]);

// Hands the built types to the behaviour dispatcher in registration order; the number
// registered. Called once at start-up, after the essence types and before the node types.
int32_t QmxRegisterMomentumTypes();

// Factory and type-id function of a type T with the base constructor's arguments.
template <class T>
QmxMomentum* QmxMomFactoryOf(QmxQuimbel* node, const void* record, void* essences, int32_t essenceCount) {
    return new T(node, record, static_cast<QmxEssence**>(essences), essenceCount);
}
template <class T>
uint32_t QmxMomTypeIdOf() {
    return T::kTypeId;
}
