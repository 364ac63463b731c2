#include "effect/scene/qmx_draw_services.h"

#include "effect/behaviour/qmx_momentum_types.h"
#include "effect/core/essence/qmx_essence_types.h"
#include "effect/scene/qdt_render_texture.h"
#include "effect/scene/qdt_root.h"
#include "effect/scene/qmx_qdt_dispatcher.h"
#include "effect/scene/qmx_quimbel_draw_manager.h"
#include "framework/base/vo_debug.h"
#include "scenegfx/xwobject/qdt_xw_object.h"

bool QmxQuimbelDrawManager_CreateGlobal(int32_t batchCapacity) {
    QmxQuimbelDrawManager_DestroyGlobal();
    auto* manager = new QmxQuimbelDrawManager(batchCapacity);
    if (manager == nullptr || manager->IsFailed()) {
        VoPrintWarning("QmxQuimbelDrawManager: cannot make a draw manager of %d items", batchCapacity);
        delete manager;
        return false;
    }
    QmxSetQuimbelDrawManager(manager);
    return true;
}

void QmxQuimbelDrawManager_DestroyGlobal() {
    QmxQuimbelDrawManager* manager = QmxGetQuimbelDrawManager();
    QmxSetQuimbelDrawManager(nullptr);
    delete manager;
}

void QmxQuimbelDrawManager_FlushGlobal() {
    QmxQuimbelDrawManager* manager = QmxGetQuimbelDrawManager();
    if (manager == nullptr) return;
    manager->Flush();
    manager->Reset();
}

bool QmxRegisterGameNodeCreators() {
    // The built-in types in the order their makers rely on: essences, behaviours, then nodes.
    QmxRegisterEssenceTypes();
    QmxRegisterMomentumTypes();
    QmxRegisterNodeTypes();
    const bool renderTexture = QmxQdtDispatcher::Register(&QdtRenderTexture::Create, &QdtRenderTexture::TypeId) != 0;
    if (!renderTexture) VoPrintWarning("QmxQuimbel: node type %d not registered", QMX_NODE_TYPE_RENDER_TEXTURE);
    const bool model = QmxQdtDispatcher::Register(&QdtXWObject::Create, &QdtXWObject::TypeId) != 0;
    if (!model) VoPrintWarning("QmxQuimbel: node type %d not registered", QMX_NODE_TYPE_XW_OBJECT);
    return renderTexture && model;
}
