#include "effect/core/qmx_esc_dispatcher.h"

namespace {
QmxEscDispatcher* g_EscDispatcher = nullptr;
}

QmxEscDispatcher::QmxEscDispatcher() {
    SetTag(QMX_TAG_ESC_DISPATCHER);
}

QmxEscDispatcher* QmxCreateEscDispatcher() {
    if (g_EscDispatcher == nullptr) g_EscDispatcher = new QmxEscDispatcher();
    return g_EscDispatcher;
}

QmxEscDispatcher* QmxGetEscDispatcher() {
    return g_EscDispatcher;
}

void QmxDestroyEscDispatcher() {
    if (g_EscDispatcher != nullptr) g_EscDispatcher->DeleteThis(1);
    g_EscDispatcher = nullptr;
}
