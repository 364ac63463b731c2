#include "vfx/vfx_callback_batch.h"

#include "platform/d3d9/d3dx_math.h"
#include "render/render_channel_services.h"
#include "scene/shader/shader_program.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/light/ka_attr.h"
#include "scenegfx/prim/ka_prim_batch.h"

namespace {
constexpr int32_t kVfxCallbackProgram = 23;
}  // namespace

void VfxSubmitCallbackBatch(int32_t channel, int16_t sortGroup, void (*callback)()) {
    const int32_t previous = RenderChannel_GetCurrentIndex();
    RenderChannel_Select(channel);
    if (KaEnv* env = RenderChannel_GetEnv(channel)) env->CopyAttrOnWrite()->layer = static_cast<uint16_t>(sortGroup);
    KaPrimBegin();
    KaPrimSetType(kVfxCallbackProgram, 1);
    KaPostShader shader;
    ShaderProgram::Clear(&shader);
    shader.drawCallback = callback;
    KaPrimSetShaderParam(&shader);
    KaMatrix identity;
    D3DXMatrixIdentity(reinterpret_cast<D3DXMATRIX*>(&identity));
    // Program 23 does not draw it; a batch needs a run to be drawn at all.
    const KaPrimVertexPCT placeholder{};
    KaPrimAddVerticesPCT(&placeholder, 1, 1, &identity);
    KaPrimEnd();
    RenderChannel_Select(previous);
}
