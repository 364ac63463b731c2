// The global essence dispatcher as the runtime's start and stop see it: made once at start-up,
// deleted at shutdown. Its type registry (registration, overrides, object and essence creation)
// comes with the essence code.
#pragma once

#include "effect/core/qmx_base.h"

inline constexpr uint32_t QMX_TAG_ESC_DISPATCHER = VoMakeTag("QXED");

class QmxEscDispatcher : public QmxBase {
public:
    QmxEscDispatcher();
    ~QmxEscDispatcher() override = default;
    QmxEscDispatcher(const QmxEscDispatcher&) = delete;
    QmxEscDispatcher& operator=(const QmxEscDispatcher&) = delete;

private:
    void* m_Buckets[20] = {};
};

// Makes the dispatcher when there is none; returns the global dispatcher.
QmxEscDispatcher* QmxCreateEscDispatcher();
QmxEscDispatcher* QmxGetEscDispatcher();
void QmxDestroyEscDispatcher();
