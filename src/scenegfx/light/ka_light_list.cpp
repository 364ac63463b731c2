#include "scenegfx/light/ka_light_list.h"

#include <cstdint>
#include <cstring>

#include "scenegfx/container/ka_xw_container.h"
#include "scenegfx/store_error_hooks.h"

namespace {
constexpr int32_t kBadShapeData = 55;

bool IsLightList(const void* data, size_t size) {
    uint32_t tag = 0;
    if (data == nullptr || size < 4) return false;
    std::memcpy(&tag, data, 4);
    return tag == KA_XW_TAG_XLIF;
}
}  // namespace

void* KaReadLightList(void* data) {
    if (!IsLightList(data, 4)) {
        KaStoreError(3, kBadShapeData);
        return nullptr;
    }
    return KaXwRelocateFirst(data);
}

void* KaReadLightListChecked(void* data, size_t size) {
    void* first = IsLightList(data, size) ? KaXwRelocateFirstChecked(data, size) : nullptr;
    if (first == nullptr) KaStoreError(3, kBadShapeData);
    return first;
}
