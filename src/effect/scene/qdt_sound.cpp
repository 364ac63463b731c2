/*
 * Turns a sound record into play requests on the runtime's sound hook. The constructor copies the
 * record and finds the sound essence, or marks the node failed. Update then sends at most one
 * request per call, with m_Requests and m_Time carrying the progress from one call to the next.
 */
#include "effect/scene/qdt_sound.h"

#include <cstring>

#include "effect/core/model/esc_motion.h"
#include "effect/core/model/qmx_sound_hooks.h"
#include "effect/scene/qdt_group.h"

QdtSound::QdtSound(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                   const QmxMakeParams* parameters)
    : QmxQuimbel(parent, control, record, parameters) {
    SetDrawDisabled(1);
    const uint8_t* info = QmxQdtTypeRecord(this, sizeof(QmxQdtSoundInfo));
    m_Sound = static_cast<EscSound*>(FindEssence(EscSound::kTypeId, 0));
    if (info == nullptr || m_Sound == nullptr) {
        AddFlags(QMX_FLAG_FAILED);
        return;
    }
    std::memcpy(&m_Info, info, sizeof m_Info);
    m_Reference = CurrentReference();
}

QmxQuimbel* QdtSound::Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                             const void* parameters) {
    return new QdtSound(parent, control, static_cast<const QmxNodeRecord*>(record),
                        static_cast<const QmxMakeParams*>(parameters));
}

int32_t QdtSound::CurrentReference() const {
    const void* object = m_Sound->GetItemData(-1);
    int32_t id = -1;
    if (object != nullptr) std::memcpy(&id, object, 4);
    return id;
}

void QdtSound::Update(QmxQuimbel*) {
    ApplyMomentums();
    // A failed node may have no sound essence, and CurrentReference dereferences m_Sound, so this
    // check has to come before any request.
    if (IsFailed()) return;
    if (m_Info.mode == 1) {
        if (m_Requests == 0) {
            QmxSoundHookPlay(m_Info.value, 1);
            m_Requests = 1;
        }
    } else if (m_Info.mode == 0 && m_Info.value > 0) {
        // The first request goes out at once and later ones wait for the interval: with interval
        // 10 and a time scale of 1, requests fall on updates 1, 11, 21 and so on until value is
        // reached.
        if ((m_Time >= m_Info.interval || m_Requests == 0) && m_Requests < m_Info.value) {
            m_Reference = CurrentReference();
            QmxSoundHookPlay(m_Reference, 1);
            m_Time = 0.0f;
            ++m_Requests;
        }
    } else if (m_Info.mode == 0 && m_Info.value == 0 && m_Requests == 0) {
        QmxSoundHookPlay(CurrentReference(), 0);
        ++m_Requests;
    }
    m_Time += GetTimeScale();
}
