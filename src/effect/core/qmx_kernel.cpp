#include "effect/core/qmx_kernel.h"

#include <cstdio>

#include "effect/core/qmx_env.h"

QmxKernelEnv* g_QmxKernelEnv = nullptr;
QmxKernelEnv* g_QmxScriptKernelEnv = nullptr;

namespace {
QmxCoreDispatcher* g_CoreDispatcher = nullptr;
QmxMomDispatcher* g_MomDispatcher = nullptr;
}  // namespace

QmxMomFactory QmxMomDispatcher::Find(uint32_t typeId) const {
    QmxMomFactory factory = FindFactory(typeId);
    if (factory == nullptr) QmxEnvReportMissingType(QMX_REPORT_MOMENTUM, typeId);
    return factory;
}

QmxCoreDispatcher* QmxCreateCoreDispatcher() {
    if (g_CoreDispatcher != nullptr) return nullptr;
    g_CoreDispatcher = new QmxCoreDispatcher();
    return g_CoreDispatcher;
}

void QmxDestroyCoreDispatcher() {
    QmxCoreDispatcher::ResetShareCount();
    if (g_CoreDispatcher != nullptr) g_CoreDispatcher->DeleteThis(1);
    g_CoreDispatcher = nullptr;
}

QmxCoreDispatcher* QmxGetCoreDispatcher() {
    return g_CoreDispatcher;
}

int32_t QmxRegisterCoreDirect(QmxCoreFactory factory, QmxTypeIdFunction typeId) {
    return g_CoreDispatcher != nullptr ? g_CoreDispatcher->RegisterDirect(factory, typeId) : 0;
}

int32_t QmxRegisterCoreChained(QmxCoreFactory factory, QmxTypeIdFunction typeId) {
    return g_CoreDispatcher != nullptr ? g_CoreDispatcher->RegisterChained(factory, typeId) : 0;
}

QmxCoreFactory QmxFindCore(uint32_t typeId) {
    return g_CoreDispatcher != nullptr ? g_CoreDispatcher->Find(typeId) : nullptr;
}

QmxMomDispatcher* QmxCreateMomDispatcher() {
    if (g_MomDispatcher != nullptr) return nullptr;
    g_MomDispatcher = new QmxMomDispatcher();
    return g_MomDispatcher;
}

void QmxDestroyMomDispatcher() {
    QmxMomDispatcher::ResetShareCount();
    if (g_MomDispatcher != nullptr) g_MomDispatcher->DeleteThis(1);
    g_MomDispatcher = nullptr;
}

QmxMomDispatcher* QmxGetMomDispatcher() {
    return g_MomDispatcher;
}

int32_t QmxRegisterMomentum(QmxMomFactory factory, QmxTypeIdFunction typeId) {
    if (factory == nullptr || typeId == nullptr || g_MomDispatcher == nullptr) return 0;
    if (typeId() >= QMX_MOM_DIRECT_COUNT) return g_MomDispatcher->RegisterChained(factory, typeId);
    return g_MomDispatcher->RegisterDirect(factory, typeId);
}

QmxMomFactory QmxFindMomentum(uint32_t typeId) {
    return g_MomDispatcher != nullptr ? g_MomDispatcher->Find(typeId) : nullptr;
}

QmxKernelEnv::QmxKernelEnv() {
    SetTag(QMX_TAG_KERNEL_ENV);
}

QmxKernelEnv::~QmxKernelEnv() {
    while (m_Head != nullptr) {
        Entry* next = m_Head->next;
        qmx::BufferFree(m_Head);
        m_Head = next;
    }
}

void QmxKernelEnv::Register(QmxKernelEventTarget* object) {
    if (object == nullptr) return;
    Entry* entry = qmx::BufferNewRecord<Entry>();
    if (entry == nullptr) return;
    Entry** link = &m_Head;
    for (; *link != nullptr; link = &(*link)->next) {
        if ((*link)->object == object) {
            qmx::BufferFree(entry);
            return;
        }
    }
    entry->object = object;
    *link = entry;
}

void QmxKernelEnv::Unregister(QmxKernelEventTarget* object) {
    for (Entry** link = &m_Head; *link != nullptr; link = &(*link)->next) {
        if ((*link)->object == object) {
            Entry* gone = *link;
            *link = gone->next;
            qmx::BufferFree(gone);
            return;
        }
    }
}

int32_t QmxKernelEnv::PostEvent(int32_t value) {
    int32_t result = 0;
    for (Entry* entry = m_Head; entry != nullptr; entry = entry->next) {
        if ((entry->object->GetKernelStateFlags() & QMX_KERNEL_SKIP_EVENTS) != 0) continue;
        result = entry->object->PostKernelEvent(value);
    }
    return result;
}

int32_t QmxKernelEnv::CountRegistered() const {
    int32_t count = 0;
    for (Entry* entry = m_Head; entry != nullptr; entry = entry->next) count++;
    return count;
}

void QmxEffectSystem_SetKernelEnv(QmxKernelEnv* env) {
    g_QmxKernelEnv = env;
    g_QmxScriptKernelEnv = env;
}
