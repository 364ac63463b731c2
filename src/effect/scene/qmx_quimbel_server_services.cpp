/*
 * Thin wrappers for creating and destroying a server and for handling the current-server pointer.
 */
#include "effect/scene/qmx_quimbel_server_services.h"

#include "effect/scene/qmx_quimbel_server.h"
#include "framework/base/vo_debug.h"

QmxQuimbelServer* QmxQuimbelServer_Create(int32_t sortCapacity) {
    auto* server = new QmxQuimbelServer(sortCapacity);
    if (server == nullptr)
        VoPrintWarning("QmxQuimbelServer: no memory for a server (sort capacity %d)", sortCapacity);
    return server;
}

// Deletes the sort manager and stored entries with it; the current-server pointer is untouched, so
// clearing that is a separate call.
void QmxQuimbelServer_Destroy(QmxQuimbelServer* server) {
    delete server;
}

void QmxSetCurrentQuimbelServer(QmxQuimbelServer* server) {
    if (server != nullptr) QmxQuimbelServer_SetCurrent(server);
}

QmxQuimbelServer* QmxGetCurrentQuimbelServer() {
    return QmxQuimbelServer_GetCurrent();
}

void QmxClearCurrentQuimbelServer() {
    QmxQuimbelServer_ClearCurrent();
}
