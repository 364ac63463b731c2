// The essence dispatcher: per essence type id a node factory (essence from an essence record), a
// data creator (resource object from a resource's bytes) and a release function, with overrides
// stacked on a type. The override set that succeeded last is tried first next time.
#pragma once

#include <cstdint>

#include "effect/core/qmx_base.h"
#include "effect/core/qmx_type_dispatcher.h"

class QmxEssence;
class QmxQdtDataControl;
class QmxQuimbel;
struct QmxQdtEssenceRecord;

inline constexpr uint32_t QMX_TAG_ESC_DISPATCHER = VoMakeTag("QXED");

using QmxEscFactory = QmxEssence* (*)(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record);
using QmxEscCreator = void* (*)(void* data, uint32_t size, const char* name);
using QmxEscRelease = int32_t (*)(void* object, void* data, uint32_t size, const char* name);

class QmxEscDispatcher : public QmxBase {
public:
    QmxEscDispatcher();
    ~QmxEscDispatcher() override;
    QmxEscDispatcher(const QmxEscDispatcher&) = delete;
    QmxEscDispatcher& operator=(const QmxEscDispatcher&) = delete;

    // A second registration of a type replaces its base functions. 0 for a null factory or type
    // function, or without memory.
    int32_t Register(QmxEscFactory factory, QmxTypeIdFunction typeId, QmxEscCreator creator, QmxEscRelease release);
    // Appends an override set, which also becomes the preferred one.
    int32_t RegisterOverride(QmxEscFactory factory, QmxTypeIdFunction typeId, QmxEscCreator creator,
                             QmxEscRelease release);
    // The resource object (null with a type-3 report when no creator makes one); the release
    // function that goes with it is written to *release.
    void* CreateObject(uint32_t type, void* data, uint32_t size, const char* name, QmxEscRelease* release);
    QmxEssence* CreateEssence(QmxQuimbel* owner, QmxQdtDataControl* control, const QmxQdtEssenceRecord* record);

private:
    struct Functions {
        QmxEscFactory factory;
        QmxEscCreator creator;
        QmxEscRelease release;
    };
    struct Override {
        Functions functions;
        Override* next;
    };
    struct Entry {
        uint32_t type;
        Functions base;
        Functions preferred;
        Override* overrides;
        Entry* next;
    };
    Entry* FindEntry(uint32_t type) const;
    Entry* AddEntry(uint32_t type, const Functions& base);

    Entry* m_Buckets[QMX_TYPE_BUCKETS] = {};
};

// Makes the dispatcher when there is none; returns the global dispatcher.
QmxEscDispatcher* QmxCreateEscDispatcher();
QmxEscDispatcher* QmxGetEscDispatcher();
void QmxDestroyEscDispatcher();
// Registration on the global dispatcher; 0 when there is none.
int32_t QmxRegisterEssence(QmxEscFactory factory, QmxTypeIdFunction typeId, QmxEscCreator creator,
                           QmxEscRelease release);
int32_t QmxRegisterEssenceOverride(QmxEscFactory factory, QmxTypeIdFunction typeId, QmxEscCreator creator,
                                   QmxEscRelease release);
