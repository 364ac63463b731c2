/*
 * Gives resource banks and the mode controller a thin front to the scene layer: shader-option
 * selection, copied data blocks, plain light values, texture deferral and container payloads. The
 * current option set and the ready switch are file-level state shared by all callers, while
 * deferral is passed on to the texture system.
 */
#include "scenegfx/ka_bank_services.h"

#include <cmath>
#include <cstring>

#include "scenegfx/texture/ka_texture_system.h"

namespace {

// The three option sets are opaque to the banks: only their identity matters here.
const int32_t kKaShaderOptionSets[3] = {0, 1, 2};
const void* g_KaCurrentShaderOptions = nullptr;
// Starts at 1, so readiness is reported until someone clears the switch.
int32_t g_KaTextureReady = 1;

}  // namespace

const void* KaGetModelShaderOptions(int32_t set) {
    return set >= 0 && set <= 2 ? &kKaShaderOptionSets[set] : nullptr;
}

void KaSetCurrentModelShaderOptions(const void* options) { g_KaCurrentShaderOptions = options; }
const void* KaGetCurrentModelShaderOptions() { return g_KaCurrentShaderOptions; }

// Null data or a failed size check hands size 0 to the base class, and the body then repeats the
// check to choose between the failed flag and the usable state.
KaDataCopy::KaDataCopy(const void* data, uint32_t size)
    : KaContainer(data, data != nullptr ? KaContainer::DataBlockSizeChecked(data, size) : 0) {
    if (data == nullptr || KaContainer::DataBlockSizeChecked(data, size) == 0) AddFlags(VO_FLAG_FAILED);
    else SetReadiness(KA_CONTAINER_USABLE);
}

void KaLightSetting::SetAmbient(float r, float g, float b, float a) {
    // The direction keeps its last value; IsParallel tells whether it counts.
    m_Parallel = false;
    m_Color[0] = r, m_Color[1] = g, m_Color[2] = b, m_Color[3] = a;
}

void KaLightSetting::SetParallel(float r, float g, float b, float a, float dx, float dy, float dz) {
    m_Parallel = true;
    m_Color[0] = r, m_Color[1] = g, m_Color[2] = b, m_Color[3] = a;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // A zero vector gives a zero direction instead of a division by zero; (0, 3, 4) has length 5
    // and becomes (0, 0.6, 0.8).
    const float scale = length > 0.0f ? 1.0f / length : 0.0f;
    m_Direction[0] = dx * scale, m_Direction[1] = dy * scale, m_Direction[2] = dz * scale;
}

void KaTextureSystem_SetDeferral(int32_t on) { KaTextureSystemSetDeferred(on); }
int32_t KaTextureSystem_IsDeferring() { return KaTextureSystemGetDeferred(); }
void KaTextureSystem_SetReady(int32_t ready) { g_KaTextureReady = ready; }
// Also ready once no deferred unit waits for its texture: the pump creates them between frames.
int32_t KaTextureSystem_IsReady() {
    if (g_KaTextureReady != 0) return 1;
    KaTextureSystem* system = KaGetTextureSystem();
    // Without a texture system nothing can be pending, so that counts as ready.
    return system == nullptr || system->m_PendingHead == nullptr ? 1 : 0;
}

void KaObjectMgr_Flush() { KaObjectManagerFrame(); }

void* KaContainer_GetPayload(KaContainer* container) {
    if (container == nullptr || container->GetDataBlock() == nullptr) return nullptr;
    auto* block = static_cast<uint8_t*>(container->GetDataBlock());
    uint32_t offset;
    std::memcpy(&offset, block + 8, sizeof offset);
    return block + offset;
}
