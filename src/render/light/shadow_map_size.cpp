/*
 * Reads both shadow-map sizes through the Windows profile API on the first call, whichever map is
 * asked for, and answers later calls from memory.
 */
#include "render/light/shadow_map_size.h"

#include "platform/win32/ini.h"

namespace {

int32_t ReadShadowMapSize(const char* key, int32_t fallback) {
    return static_cast<int32_t>(GetPrivateProfileIntA("ShadowMap", key, fallback, nullptr));
}

}  // namespace

int32_t ShadowMgr_GetMapSize(int32_t map) {
    static const int32_t map0 = ReadShadowMapSize("SHADOW_MAP0_SIZE", 2048);
    static const int32_t map1 = ReadShadowMapSize("SHADOW_MAP1_SIZE", 1024);
    return map == 1 ? map1 : map0;
}
