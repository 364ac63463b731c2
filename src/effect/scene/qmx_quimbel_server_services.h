// The node server's entry points as the effect host calls them.
#pragma once

#include <cstdint>

class QmxQuimbelServer;

// A new server with its sort manager; null when it cannot be allocated.
QmxQuimbelServer* QmxQuimbelServer_Create(int32_t sortCapacity);
void QmxQuimbelServer_Destroy(QmxQuimbelServer* server);

// Registers the current server unless one is registered already; a null server is ignored.
void QmxSetCurrentQuimbelServer(QmxQuimbelServer* server);
QmxQuimbelServer* QmxGetCurrentQuimbelServer();
void QmxClearCurrentQuimbelServer();
