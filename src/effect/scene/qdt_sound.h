// The sound node: play requests from an effect, once when it starts or repeatedly at an interval
// up to a count. Requests go to the runtime's sound hook; the node draws nothing.
//
// Sound record _qdtSoundInfo (at the node record's 0x5c):
//   0x00 s32 mode: 0 requests from the sound essence, 1 one request with the reference at 0x04,
//            other values no requests
//   0x04 s32 mode 0: number of requests (0: one request with flag 0); mode 1: the sound reference
//   0x08 f32 mode 0: interval between requests in time-scale units
#pragma once

#include <cstdint>

#include "effect/scene/qmx_quimbel.h"

class EscSound;

inline constexpr uint32_t QMX_NODE_TYPE_SOUND = 500;

struct QmxQdtSoundInfo {
    int32_t mode;      // 0x00
    int32_t value;     // 0x04
    float interval;    // 0x08
};
static_assert(sizeof(QmxQdtSoundInfo) == 12);

class QdtSound : public QmxQuimbel {
public:
    // Failed without a sound essence or a sound record.
    QdtSound(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
             const QmxMakeParams* parameters);
    static uint32_t TypeId() { return QMX_NODE_TYPE_SOUND; }
    static QmxQuimbel* Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                              const void* parameters);

    uint32_t GetType() override { return QMX_NODE_TYPE_SOUND; }
    void Update(QmxQuimbel* caller) override;
    const char* GetName() override { return "Sound"; }

    int32_t GetRequestCount() const { return m_Requests; }

private:
    // The sound id of the essence's current item (-1 without a sound record).
    int32_t CurrentReference() const;

    QmxQdtSoundInfo m_Info = {};
    EscSound* m_Sound = nullptr;
    int32_t m_Reference = -1;
    int32_t m_Requests = 0;
    float m_Time = 0.0f;
};
