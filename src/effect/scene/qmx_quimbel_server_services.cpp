#include "effect/scene/qmx_quimbel_server_services.h"

#include "framework/base/vo_debug.h"

namespace {
QmxQuimbelServer* g_CurrentServer = nullptr;
}

QmxQuimbelServer* QmxQuimbelServer_Create(int32_t sortCapacity) {
    VoPrintWarning("QmxQuimbelServer: no node server (sort capacity %d)", sortCapacity);
    return nullptr;
}

void QmxQuimbelServer_Destroy(QmxQuimbelServer*) {}

void QmxSetCurrentQuimbelServer(QmxQuimbelServer* server) {
    if (server == nullptr || g_CurrentServer != nullptr) return;
    g_CurrentServer = server;
}

QmxQuimbelServer* QmxGetCurrentQuimbelServer() {
    return g_CurrentServer;
}

void QmxClearCurrentQuimbelServer() {
    g_CurrentServer = nullptr;
}
