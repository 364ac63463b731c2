// The node server's entry points used by the effect host. The node server itself is not built
// yet: creation makes none and says so; the current-server registration is complete.
#pragma once

#include <cstdint>

class QmxQuimbelServer;

// Null (with a message) until the node server exists.
QmxQuimbelServer* QmxQuimbelServer_Create(int32_t sortCapacity);
void QmxQuimbelServer_Destroy(QmxQuimbelServer* server);

// Registers the current server unless one is registered already; a null server is ignored.
void QmxSetCurrentQuimbelServer(QmxQuimbelServer* server);
QmxQuimbelServer* QmxGetCurrentQuimbelServer();
void QmxClearCurrentQuimbelServer();
