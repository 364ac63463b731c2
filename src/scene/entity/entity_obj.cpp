#include "scene/entity/entity_obj.h"

#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/model/ka_object3d.h"

EntityObj::EntityObj(KaObject3D* object, int32_t ownsObject, const char* name)
    : SceneObj(name), m_Object(object), m_OwnsObject(ownsObject) {}

EntityObj::~EntityObj() {
    if (m_OwnsObject != 0 && m_Object != nullptr) m_Object->Release();
    m_Object = nullptr;
}

void EntityObj::GetNodeMatrix(KaMatrix* out, int32_t node, int32_t fromPose) const {
    if (out == nullptr) return;
    if (fromPose != 0 && m_Object != nullptr) {
        m_Object->GetNodeMatrix(out, node);
        return;
    }
    KaMatrixIdentity(out);
}
