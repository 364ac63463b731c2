// Essences of the arbiter (the cut sequencer of the scene graph): the table of cuts with one
// loaded sub-data set per cut item, and the routes that tell which cuts may follow a cut.
//
// Cut table (parameter block):  0 i32 cut count   4 -> first cut record
// Cut record (24 bytes):        0 i32 item index of the cut's data (-1 in the first record: no
//                               cut data)   4 not read   8 3 x f32 position   20 u8 flags
//                               (0x2 = disabled)   21 3 bytes not read
// Route record (parameter block): 0 i32 target count   4 -> i32 target cuts   8 i32 from-cut
#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/core/qmx_essence.h"
#include "framework/memory/ptr32.h"

class QmxQdtArbiterDataCtrl;

struct EscCutRecord {
    int32_t itemIndex;     // 0
    uint32_t unread4;      // 4
    float position[3];     // 8
    uint8_t flags;         // 20
    uint8_t unread21[3];   // 21
};
static_assert(sizeof(EscCutRecord) == 24);
static_assert(offsetof(EscCutRecord, flags) == 20);

struct EscCutTable {
    int32_t count;               // 0
    Ptr32<EscCutRecord> first;   // 4
};
static_assert(sizeof(EscCutTable) == 8);

struct EscRouteRecord {
    int32_t targetCount;       // 0
    Ptr32<int32_t> targets;    // 4
    int32_t fromCut;           // 8
};
static_assert(sizeof(EscRouteRecord) == 12);

inline constexpr uint8_t ESC_CUT_DISABLED = 0x2;
inline constexpr uint32_t ESC_TAG_ARBITER_CHUNK = VoMakeTag("ESCR");
inline constexpr uint32_t ESC_TAG_ARBITER_ROUTE = VoMakeTag("ESAR");

// The resource object of a type-800 item.
struct EscArbiterCutResource {
    int32_t hasData;
    QmxQdtArbiterDataCtrl* control;
    int32_t reserved;
};

class EscArbiterChunk : public QmxEssence {
public:
    static constexpr uint32_t kTypeId = 800;
    EscArbiterChunk(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record);
    uint32_t GetType() const override { return kTypeId; }

    // 0 without a table or when its records do not all lie inside the data.
    int32_t GetCutCount() const;
    // The table as stored (its count unchecked); null without one.
    const EscCutTable* GetTable() const { return m_Cuts; }
    const EscCutRecord* GetCut(int32_t cut) const;
    int32_t IsCutEnabled(int32_t cut) const;
    int32_t HasEnabledCut() const;
    // By item index (a cut record's first word).
    int32_t IsCutLoaded(int32_t item);
    QmxQdtArbiterDataCtrl* GetCutDataControl(int32_t item);
    int32_t SetCutDataControl(QmxQdtArbiterDataCtrl* control, int32_t item);
    int32_t DetachCutDataControl(int32_t item);
    const char* GetCutFileName(int32_t item);

private:
    EscArbiterCutResource* CutResource(int32_t item);

    const EscCutTable* m_Cuts = nullptr;
};

class EscArbiterRoute : public EscArbiterChunk {
public:
    static constexpr uint32_t kTypeId = 801;
    EscArbiterRoute(QmxQdtDataControl* control, const QmxQdtEssenceRecord* record);
    uint32_t GetType() const override { return kTypeId; }

    int32_t GetFromCut() const { return m_Route == nullptr ? -1 : m_Route->fromCut; }
    // 1 when one of the targets is the cut (0 for targets outside the data).
    int32_t LeadsTo(int32_t cut) const;

private:
    const EscRouteRecord* m_Route = nullptr;
};

// Data creator and release of type 800: a cut resource, with an arbiter data control on the data
// when there is some.
void* EscArbiterChunkCreate(void* data, uint32_t size, const char* name);
int32_t EscArbiterChunkRelease(void* object, void* data, uint32_t size, const char* name);
