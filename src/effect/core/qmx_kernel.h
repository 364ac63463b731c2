// The kernel of the runtime: the core and behaviour dispatchers that make cores and behaviours by
// type id, and the kernel environment that lists the arbiter roots a value is posted to.
#pragma once

#include <cstdint>

#include "effect/core/qmx_type_dispatcher.h"

class QmxCore;
class QmxMomentum;
class QmxQuimbel;

// (owner node, top-level flag, behaviour-list selector, node index) -> new core or null.
using QmxCoreFactory = QmxCore* (*)(QmxQuimbel* owner, int32_t a, int32_t b, int32_t c);
// (owner node, behaviour record, behaviour list, value) -> new behaviour or null.
using QmxMomFactory = QmxMomentum* (*)(QmxQuimbel* owner, const void* record, void* list, int32_t value);

inline constexpr uint32_t QMX_TAG_CORE_DISPATCHER = VoMakeTag("QXCD");
inline constexpr uint32_t QMX_TAG_MOM_DISPATCHER = VoMakeTag("QXMD");
inline constexpr uint32_t QMX_TAG_KERNEL_ENV = VoMakeTag("QMXE");
inline constexpr uint32_t QMX_CORE_DIRECT_COUNT = 8;
inline constexpr uint32_t QMX_MOM_DIRECT_COUNT = 1300;

struct QmxCoreDispatcherTag;
struct QmxMomDispatcherTag;

class QmxCoreDispatcher : public QmxTypeDispatcher<QmxCoreFactory, QMX_CORE_DIRECT_COUNT, QmxCoreDispatcherTag> {
public:
    QmxCoreDispatcher() { SetTag(QMX_TAG_CORE_DISPATCHER); }
    // Null for a failed dispatcher or an unknown id, silently.
    QmxCoreFactory Find(uint32_t typeId) const { return FindFactory(typeId); }
};

class QmxMomDispatcher : public QmxTypeDispatcher<QmxMomFactory, QMX_MOM_DIRECT_COUNT, QmxMomDispatcherTag> {
public:
    QmxMomDispatcher() { SetTag(QMX_TAG_MOM_DISPATCHER); }
    // A miss is reported to the environment as a missing behaviour type.
    QmxMomFactory Find(uint32_t typeId) const;
};

// The built-in cores are registered by whoever creates the dispatcher at start-up.
QmxCoreDispatcher* QmxCreateCoreDispatcher();
void QmxDestroyCoreDispatcher();
QmxCoreDispatcher* QmxGetCoreDispatcher();
int32_t QmxRegisterCoreDirect(QmxCoreFactory factory, QmxTypeIdFunction typeId);
int32_t QmxRegisterCoreChained(QmxCoreFactory factory, QmxTypeIdFunction typeId);
QmxCoreFactory QmxFindCore(uint32_t typeId);

QmxMomDispatcher* QmxCreateMomDispatcher();
void QmxDestroyMomDispatcher();
QmxMomDispatcher* QmxGetMomDispatcher();
// Ids up to 1299 go to the direct table, larger ids to the chains.
int32_t QmxRegisterMomentum(QmxMomFactory factory, QmxTypeIdFunction typeId);
QmxMomFactory QmxFindMomentum(uint32_t typeId);

// What an arbiter root offers the kernel environment.
class QmxKernelEventTarget {
public:
    virtual ~QmxKernelEventTarget() = default;
    // Roots whose state has bit 0x10 are skipped by PostEvent.
    virtual uint32_t GetKernelStateFlags() const = 0;
    virtual int32_t PostKernelEvent(int32_t value) = 0;
};

inline constexpr uint32_t QMX_KERNEL_SKIP_EVENTS = 0x10;

class QmxKernelEnv : public QmxBase {
public:
    QmxKernelEnv();
    ~QmxKernelEnv() override;
    QmxKernelEnv(const QmxKernelEnv&) = delete;
    QmxKernelEnv& operator=(const QmxKernelEnv&) = delete;

    // An object already listed stays listed once.
    void Register(QmxKernelEventTarget* object);
    void Unregister(QmxKernelEventTarget* object);
    // The last result, 0 when nobody was called.
    int32_t PostEvent(int32_t value);
    int32_t CountRegistered() const;

private:
    struct Entry {
        QmxKernelEventTarget* object;
        Entry* next;
    };
    Entry* m_Head = nullptr;
};

// The current kernel environment, and the slot the script functions read (kept equal).
extern QmxKernelEnv* g_QmxKernelEnv;
extern QmxKernelEnv* g_QmxScriptKernelEnv;
void QmxEffectSystem_SetKernelEnv(QmxKernelEnv* env);
