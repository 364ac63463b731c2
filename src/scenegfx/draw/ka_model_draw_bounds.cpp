#include "scenegfx/draw/ka_model_draw_bounds.h"

#include "scenegfx/model/ka_model.h"
#include "scenegfx/model/ka_model_draw_entry.h"
#include "xw/object/xw_object.h"

bool KaEntryModelBoundsDepth(const void* data, const KaMatrix* view, float* z, float* radius) {
    const auto* r = static_cast<const KaModelDrawEntry*>(data);
    const XwObject* o = r != nullptr && r->block.model != nullptr ? r->block.model->GetObject() : nullptr;
    if (o == nullptr || view == nullptr) return false;
    const float* c = o->m_Centre;
    const float* m = view->m;
    // The centre transformed as a point (row vector), divided by w.
    const float zz = c[0] * m[2] + c[1] * m[6] + c[2] * m[10] + m[14];
    const float w = c[0] * m[3] + c[1] * m[7] + c[2] * m[11] + m[15];
    if (z != nullptr) *z = w != 0.0f ? zz / w : zz;
    if (radius != nullptr) *radius = o->m_Radius;
    return true;
}
