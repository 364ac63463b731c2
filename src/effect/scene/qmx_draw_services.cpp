#include "effect/scene/qmx_draw_services.h"

#include "framework/base/vo_debug.h"

bool QmxQuimbelDrawManager_CreateGlobal(int32_t batchCapacity) {
    VoPrintWarning("QmxQuimbelDrawManager: no draw manager (%d items)", batchCapacity);
    return false;
}

void QmxQuimbelDrawManager_DestroyGlobal() {}

bool QmxRegisterGameNodeCreators() {
    VoPrintWarning("QmxQuimbel: no node creators (types %d, %d)", QMX_NODE_TYPE_XW_OBJECT,
                   QMX_NODE_TYPE_RENDER_TEXTURE);
    return false;
}
