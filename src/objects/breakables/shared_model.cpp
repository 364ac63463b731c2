/*
 * Counts the users of a model object, so that entities can come and go while the model stays
 * loaded until its last holder lets go.
 */
#include "objects/breakables/shared_model.h"

#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "scenegfx/model/ka_object3d.h"

SharedObject3D::~SharedObject3D() {
    if (m_Object != nullptr) m_Object->Release();
}

SharedObject3D* NewSharedObject3D(int32_t bank, int32_t model) {
    KaObject3D* object = DataMgr_CreateObject3D(bank, model);
    if (object == nullptr) {
        VoPrintf("[Breakable] bank %d has no model %d\n", bank, model);
        return nullptr;
    }
    return new SharedObject3D(object);
}

SharedObject3DRef::SharedObject3DRef(SharedObject3D* model) : m_SharedModel(model) {
    m_SharedModel->Grab();
}

SharedObject3DRef::~SharedObject3DRef() {
    m_SharedModel->Release();
}

// The reference is the first base, so it is taken before EntityObj is built; the model must not be
// null.
SharedModelEntity::SharedModelEntity(SharedObject3D* model) : SharedObject3DRef(model), EntityObj(model->Get(), 0, "") {}
