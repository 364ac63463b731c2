#include "render/dp_tex.h"

int32_t DPTex_Apply(EntityObj* /*entity*/, int32_t /*variant*/) {
    return 0;
}

void DPTex_Unregister(EntityObj* /*entity*/) {}
