#include "effect/scene/qmx_qdt_dispatcher.h"

#include "effect/core/qmx_env.h"

namespace {
QmxQdtDispatcher* g_QdtDispatcher = nullptr;
}

QmxQdtFactory QmxQdtDispatcher::Lookup(uint32_t typeId) const {
    QmxQdtFactory factory = FindFactory(typeId);
    if (factory == nullptr) QmxEnvReportMissingType(QMX_REPORT_QUIMBEL, typeId);
    return factory;
}

int32_t QmxQdtDispatcher::Register(QmxQdtFactory factory, QmxTypeIdFunction typeId) {
    if (factory == nullptr || typeId == nullptr || g_QdtDispatcher == nullptr) return 0;
    if (typeId() >= QMX_QDT_DIRECT_COUNT) return g_QdtDispatcher->RegisterInHash(factory, typeId);
    return g_QdtDispatcher->RegisterInArray(factory, typeId);
}

QmxQdtDispatcher* QmxQdtDispatcher_Create() {
    if (g_QdtDispatcher == nullptr) g_QdtDispatcher = new QmxQdtDispatcher();
    return g_QdtDispatcher;
}

void QmxQdtDispatcher_Destroy() {
    QmxQdtDispatcher::ResetShareCount();
    if (g_QdtDispatcher != nullptr) g_QdtDispatcher->DeleteThis(1);
    g_QdtDispatcher = nullptr;
}

QmxQdtDispatcher* QmxQdtDispatcher_Get() {
    return g_QdtDispatcher;
}

QmxQdtFactory QmxQdtDispatcher_Lookup(uint32_t typeId) {
    return g_QdtDispatcher != nullptr ? g_QdtDispatcher->Lookup(typeId) : nullptr;
}

void QmxQdtDispatcher_ResetShareCount() {
    QmxQdtDispatcher::ResetShareCount();
}
