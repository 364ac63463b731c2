// The node dispatcher: node factories by node type id (a shared table for ids up to 2499, chained
// buckets above), and the global dispatcher the runtime's start makes.
#pragma once

#include <cstdint>

#include "effect/core/qmx_type_dispatcher.h"

class QmxQuimbel;
class QmxQdtDataControl;

inline constexpr uint32_t QMX_TAG_QDT_DISPATCHER = VoMakeTag("QXSD");
inline constexpr uint32_t QMX_QDT_DIRECT_COUNT = 2500;

// (parent, data control, node record, make parameters) -> new node or null.
using QmxQdtFactory = QmxQuimbel* (*)(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                                      const void* parameters);

struct QmxQdtDispatcherTag;

class QmxQdtDispatcher : public QmxTypeDispatcher<QmxQdtFactory, QMX_QDT_DIRECT_COUNT, QmxQdtDispatcherTag> {
public:
    QmxQdtDispatcher() { SetTag(QMX_TAG_QDT_DISPATCHER); }
    int32_t RegisterInArray(QmxQdtFactory factory, QmxTypeIdFunction typeId) {
        return RegisterDirect(factory, typeId);
    }
    int32_t RegisterInHash(QmxQdtFactory factory, QmxTypeIdFunction typeId) {
        return RegisterChained(factory, typeId);
    }
    // A miss is reported to the environment as a missing node type.
    QmxQdtFactory Lookup(uint32_t typeId) const;

    // Ids up to 2499 go to the array, larger ids to the buckets; 0 without a global dispatcher.
    static int32_t Register(QmxQdtFactory factory, QmxTypeIdFunction typeId);
};

QmxQdtDispatcher* QmxQdtDispatcher_Create();
void QmxQdtDispatcher_Destroy();
QmxQdtDispatcher* QmxQdtDispatcher_Get();
QmxQdtFactory QmxQdtDispatcher_Lookup(uint32_t typeId);
void QmxQdtDispatcher_ResetShareCount();
