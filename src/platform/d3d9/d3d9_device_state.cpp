// State setters and their Get* read-back. Setters store, mark their group dirty and leave the
// translation to the back end's next draw.
#include <algorithm>
#include <cstring>

#include "platform/d3d9/d3d9_device.h"

using d3d9::Call;

// Accepts a viewport only if it lies wholly inside render target 0, and otherwise leaves the old
// viewport and the dirty bits as they were. One that ends exactly on the edge passes: X 640 with
// Width 640 fits a target 1280 wide. With no target 0 bound, the rectangle is stored without a
// size check.
HRESULT IDirect3DDevice9::SetViewport(const D3DVIEWPORT9* viewport) {
    // The call is noted before its arguments are checked, so a refused call is noted too; a null
    // viewport shows up as 0 by 0.
    Note(Call::SetViewport, viewport ? viewport->Width : 0, viewport ? viewport->Height : 0);
    if (!viewport) {
        return D3DERR_INVALIDCALL;
    }
    IDirect3DSurface9* target = m_State.renderTargets[0];
    // The sums are made in 64 bits because a 32-bit sum could wrap: X 0xFFFFFFF0 plus Width 0x20
    // would come out as 0x10 and pass, whereas here it is 0x100000010 and is refused.
    if (target && (static_cast<uint64_t>(viewport->X) + viewport->Width > target->Desc().Width ||
                   static_cast<uint64_t>(viewport->Y) + viewport->Height > target->Desc().Height)) {
        return D3DERR_INVALIDCALL;
    }
    m_State.viewport = *viewport;
    m_State.dirty |= d3d9::kDirtyViewport;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetViewport(D3DVIEWPORT9* viewport) const {
    if (!viewport) {
        return D3DERR_INVALIDCALL;
    }
    *viewport = m_State.viewport;
    return D3D_OK;
}

// Only null is refused. Unlike SetViewport, the rectangle is not compared with the render target,
// so a reader of m_State.scissor may meet one that reaches outside it.
HRESULT IDirect3DDevice9::SetScissorRect(const RECT* rect) {
    Note(Call::SetScissorRect);
    if (!rect) {
        return D3DERR_INVALIDCALL;
    }
    m_State.scissor = *rect;
    m_State.dirty |= d3d9::kDirtyScissor;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetScissorRect(RECT* rect) const {
    if (!rect) {
        return D3DERR_INVALIDCALL;
    }
    *rect = m_State.scissor;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    Note(Call::SetRenderState, state, value);
    // The state number is used directly as an array index, so this bound is what keeps the write
    // below inside renderStates.
    if (state >= D3D9_RENDER_STATE_COUNT) {
        return D3DERR_INVALIDCALL;
    }
    m_State.renderStates[state] = value;
    // The group to mark depends on which state changed, so it is looked up from the state number,
    // not fixed as in SetSamplerState.
    m_State.dirty |= d3d9::RenderStateGroup(state);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    Note(Call::GetRenderState, state);
    if (!value || state >= D3D9_RENDER_STATE_COUNT) {
        return D3DERR_INVALIDCALL;
    }
    *value = m_State.renderStates[state];
    return D3D_OK;
}

// SamplerSlot turns the API's sampler number into a row of samplerStates and fails for a number
// that has none. The raw number cannot be the index because Direct3D 9 numbers its vertex samplers
// from 257, far from the pixel samplers that start at 0. State types start at 1, so type 0 is
// refused along with those past the end.
HRESULT IDirect3DDevice9::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    Note(Call::SetSamplerState, sampler, type, value);
    UINT slot;
    if (!d3d9::SamplerSlot(sampler, &slot) || type == 0 || type >= D3D9_SAMPLER_STATE_COUNT) {
        return D3DERR_INVALIDCALL;
    }
    m_State.samplerStates[slot][type] = value;
    m_State.dirty |= d3d9::kDirtySamplers;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
    Note(Call::GetSamplerState, sampler, type);
    UINT slot;
    // slot starts uninitialised and gets its value from SamplerSlot, so it may be read only once
    // this check has passed.
    if (!value || !d3d9::SamplerSlot(sampler, &slot) || type == 0 || type >= D3D9_SAMPLER_STATE_COUNT) {
        return D3DERR_INVALIDCALL;
    }
    *value = m_State.samplerStates[slot][type];
    return D3D_OK;
}

// Stages are numbered from 0 without gaps, so the stage indexes its table directly and needs no
// SamplerSlot mapping.
HRESULT IDirect3DDevice9::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    Note(Call::SetTextureStageState, stage, type, value);
    if (stage >= D3D9_TEXTURE_STAGE_COUNT || type >= D3D9_TEXTURE_STAGE_STATE_COUNT) {
        return D3DERR_INVALIDCALL;
    }
    m_State.stageStates[stage][type] = value;
    m_State.dirty |= d3d9::kDirtyStages;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
    Note(Call::GetTextureStageState, stage, type);
    if (!value || stage >= D3D9_TEXTURE_STAGE_COUNT || type >= D3D9_TEXTURE_STAGE_STATE_COUNT) {
        return D3DERR_INVALIDCALL;
    }
    *value = m_State.stageStates[stage][type];
    return D3D_OK;
}

// Binds a texture, or empties the slot when texture is null. The slot comes from the same mapping
// as in SetSamplerState, so a sampler's texture and its states sit at the same index.
HRESULT IDirect3DDevice9::SetTexture(DWORD sampler, IDirect3DBaseTexture9* texture) {
    Note(Call::SetTexture, sampler, texture ? texture->Handle() : 0);
    UINT slot;
    if (!d3d9::SamplerSlot(sampler, &slot)) {
        return D3DERR_INVALIDCALL;
    }
    d3d9::AssignRef(m_State.textures[slot], texture);
    m_State.dirty |= d3d9::kDirtyTextures;
    return D3D_OK;
}

// Hands out the bound texture with an added reference that the caller must release. An empty slot
// is not an error: it gives null with D3D_OK, where GetRenderTarget reports D3DERR_NOTFOUND.
HRESULT IDirect3DDevice9::GetTexture(DWORD sampler, IDirect3DBaseTexture9** texture) {
    Note(Call::GetTexture, sampler);
    UINT slot;
    if (!texture || !d3d9::SamplerSlot(sampler, &slot)) {
        return D3DERR_INVALIDCALL;
    }
    *texture = m_State.textures[slot];
    if (*texture) {
        (*texture)->AddRef();
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
    Note(Call::SetRenderTarget, index, surface ? surface->Handle() : 0);
    // Target 0 must always have a surface, while higher indexes take null to unbind. A surface
    // that was not created with render-target usage is refused before any state changes.
    if (index >= d3d9::kRenderTargets || (index == 0 && !surface) ||
        (surface && !(surface->Desc().Usage & D3DUSAGE_RENDERTARGET))) {
        return D3DERR_INVALIDCALL;
    }
    d3d9::AssignRef(m_State.renderTargets[index], surface);
    m_State.dirty |= d3d9::kDirtyFramebuffer;
    // Direct3D 9 resets the viewport when target 0 is set, so a caller that wants a partial
    // viewport has to call SetViewport after this. Without the reset, a viewport checked against a
    // 1280 x 720 target would stay in force on a 256 x 256 one. Other indexes leave the viewport
    // alone.
    if (index == 0) {
        ResetViewportToTarget();
    }
    return D3D_OK;
}

// An unbound index yields D3DERR_NOTFOUND, with *surface already set to null so that no stale
// pointer is left behind. On success the caller owns the added reference.
HRESULT IDirect3DDevice9::GetRenderTarget(DWORD index, IDirect3DSurface9** surface) {
    if (!surface || index >= d3d9::kRenderTargets) {
        return D3DERR_INVALIDCALL;
    }
    *surface = m_State.renderTargets[index];
    if (!*surface) {
        return D3DERR_NOTFOUND;
    }
    (*surface)->AddRef();
    return D3D_OK;
}

// Null is valid and leaves the device without a depth buffer. The dirty bit is the one
// SetRenderTarget uses, since colour and depth surfaces together form one framebuffer.
HRESULT IDirect3DDevice9::SetDepthStencilSurface(IDirect3DSurface9* surface) {
    Note(Call::SetDepthStencilSurface, surface ? surface->Handle() : 0);
    if (surface && !(surface->Desc().Usage & D3DUSAGE_DEPTHSTENCIL)) {
        return D3DERR_INVALIDCALL;
    }
    d3d9::AssignRef(m_State.depthStencil, surface);
    m_State.dirty |= d3d9::kDirtyFramebuffer;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetDepthStencilSurface(IDirect3DSurface9** surface) {
    if (!surface) {
        return D3DERR_INVALIDCALL;
    }
    *surface = m_State.depthStencil;
    if (!*surface) {
        return D3DERR_NOTFOUND;
    }
    (*surface)->AddRef();
    return D3D_OK;
}

// The vertex layout comes from either a declaration or an FVF code. Setting a real declaration
// therefore clears the FVF, and SetFVF does the reverse, so these two setters never leave both in
// force. A null declaration clears only itself and keeps the current FVF.
HRESULT IDirect3DDevice9::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) {
    Note(Call::SetVertexDeclaration, declaration ? declaration->Handle() : 0);
    d3d9::AssignRef(m_State.declaration, declaration);
    if (declaration) {
        m_State.fvf = 0;
    }
    m_State.dirty |= d3d9::kDirtyVertexInput;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration) {
    if (!declaration) {
        return D3DERR_INVALIDCALL;
    }
    *declaration = m_State.declaration;
    if (*declaration) {
        (*declaration)->AddRef();
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetFVF(DWORD fvf) {
    Note(Call::SetFVF, fvf);
    m_State.fvf = fvf;
    // A zero code removes the FVF but must not drop a bound declaration, so SetFVF(0) after
    // SetVertexDeclaration leaves that declaration in use.
    if (fvf) {
        // The cast gives the null the same pointer type as the field, which a bare nullptr does
        // not have.
        d3d9::AssignRef(m_State.declaration, static_cast<IDirect3DVertexDeclaration9*>(nullptr));
    }
    m_State.dirty |= d3d9::kDirtyVertexInput;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetFVF(DWORD* fvf) const {
    if (!fvf) {
        return D3DERR_INVALIDCALL;
    }
    *fvf = m_State.fvf;
    return D3D_OK;
}

// Replaces the buffer, offset and stride of one stream but keeps its frequency, which only
// SetStreamSourceFreq changes here. A null buffer unbinds the stream, and the offset and stride
// passed with it are still stored.
HRESULT IDirect3DDevice9::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
    Note(Call::SetStreamSource, stream, offset, stride);
    if (stream >= d3d9::kStreams) {
        return D3DERR_INVALIDCALL;
    }
    d3d9::StreamBinding& binding = m_State.streams[stream];
    d3d9::AssignRef(binding.buffer, buffer);
    binding.offset = offset;
    binding.stride = stride;
    m_State.dirty |= d3d9::kDirtyVertexInput;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) {
    // All three outputs are required and checked before the first is written, so a refused call
    // neither fills part of them nor takes a reference.
    if (stream >= d3d9::kStreams || !buffer || !offset || !stride) {
        return D3DERR_INVALIDCALL;
    }
    const d3d9::StreamBinding& binding = m_State.streams[stream];
    *buffer = binding.buffer;
    if (*buffer) {
        (*buffer)->AddRef();
    }
    *offset = binding.offset;
    *stride = binding.stride;
    return D3D_OK;
}

// The divider is stored whole, including the flag bits Direct3D 9 packs into its top end for
// instancing; nothing is decoded or checked here.
HRESULT IDirect3DDevice9::SetStreamSourceFreq(UINT stream, UINT divider) {
    Note(Call::SetStreamSourceFreq, stream, divider);
    if (stream >= d3d9::kStreams) {
        return D3DERR_INVALIDCALL;
    }
    m_State.streams[stream].frequency = divider;
    m_State.dirty |= d3d9::kDirtyVertexInput;
    return D3D_OK;
}

// Indices share the vertex-input dirty bit with streams, declaration and FVF, so a change to one
// of them marks the whole group. Null unbinds the index buffer.
HRESULT IDirect3DDevice9::SetIndices(IDirect3DIndexBuffer9* indices) {
    Note(Call::SetIndices, indices ? indices->Handle() : 0);
    d3d9::AssignRef(m_State.indices, indices);
    m_State.dirty |= d3d9::kDirtyVertexInput;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetIndices(IDirect3DIndexBuffer9** indices) {
    if (!indices) {
        return D3DERR_INVALIDCALL;
    }
    *indices = m_State.indices;
    if (*indices) {
        (*indices)->AddRef();
    }
    return D3D_OK;
}

// Null is accepted and unbinds the shader. Setting the shader that is already bound is still noted
// but marks nothing dirty, so repeated binds do not make the back end redo its shader work.
HRESULT IDirect3DDevice9::SetVertexShader(IDirect3DVertexShader9* shader) {
    Note(Call::SetVertexShader, shader ? shader->Handle() : 0);
    // Registers are not the shader's: a back end that keeps them per program tells a program
    // bound again by the register writes since its last upload, so a shader change leaves them clean.
    if (m_State.vertexShader == shader) return D3D_OK;
    d3d9::AssignRef(m_State.vertexShader, shader);
    m_State.dirty |= d3d9::kDirtyShaders;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetVertexShader(IDirect3DVertexShader9** shader) {
    if (!shader) {
        return D3DERR_INVALIDCALL;
    }
    *shader = m_State.vertexShader;
    if (*shader) {
        (*shader)->AddRef();
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetPixelShader(IDirect3DPixelShader9* shader) {
    Note(Call::SetPixelShader, shader ? shader->Handle() : 0);
    // Registers are not the shader's: a back end that keeps them per program tells a program
    // bound again by the register writes since its last upload, so a shader change leaves them clean.
    if (m_State.pixelShader == shader) return D3D_OK;
    d3d9::AssignRef(m_State.pixelShader, shader);
    m_State.dirty |= d3d9::kDirtyShaders;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetPixelShader(IDirect3DPixelShader9** shader) {
    if (!shader) {
        return D3DERR_INVALIDCALL;
    }
    *shader = m_State.pixelShader;
    if (*shader) {
        (*shader)->AddRef();
    }
    return D3D_OK;
}

// Shared path of the vertex and pixel float setters; pixel picks the register file, its limit, its
// block stamps and its dirty bit. Registers are four floats wide, and start and count are in
// registers, so data must hold count * 4 floats.
HRESULT IDirect3DDevice9::SetConstantsF(bool pixel, UINT start, const float* data, UINT count) {
    const UINT limit = pixel ? d3d9::kPixelConstants : d3d9::kVertexConstants;
    // Written as a subtraction because start + count could wrap: start 4 with count 0xFFFFFFFE
    // would add up to 2 and pass. Testing start first keeps limit - start from going below zero.
    if (!data || start > limit || count > limit - start) {
        return D3DERR_INVALIDCALL;
    }
    float* target = pixel ? m_State.psConstF[start].data() : m_State.vsConstF[start].data();
    // One copy fills several registers because the nested arrays lie back to back in memory.
    std::memcpy(target, data, count * 4 * sizeof(float));
    ++m_ConstantWrites;
    // With start 0 and count 0, start + count - 1 would wrap to the largest UINT and the fill
    // would run far past the stamps. An empty write still counts as a write and sets the dirty
    // bit, but stamps no block.
    if (count != 0) {
        uint64_t* written = pixel ? m_State.psConstWritten.data() : m_State.vsConstWritten.data();
        // Vertex and pixel writes draw from one rising counter, so a block whose stamp is higher
        // than a remembered value has been written since then.
        const uint64_t stamp = ++m_State.floatWrites;
        // Stamps each block the range touches, even partly; the final + 1 makes the end exclusive.
        // If a block held 4 registers, start 6 and count 5 would cover registers 6 to 10, so
        // blocks 6 / 4 = 1 to 10 / 4 = 2 get the stamp.
        std::fill(written + start / d3d9::kConstantBlock, written + (start + count - 1) / d3d9::kConstantBlock + 1,
                  stamp);
    }
    m_State.dirty |= pixel ? d3d9::kDirtyPixelConstants : d3d9::kDirtyVertexConstants;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetVertexShaderConstantF(UINT start, const float* data, UINT count) {
    Note(Call::SetVertexShaderConstantF, start, count);
    return SetConstantsF(false, start, data, count);
}

HRESULT IDirect3DDevice9::SetPixelShaderConstantF(UINT start, const float* data, UINT count) {
    Note(Call::SetPixelShaderConstantF, start, count);
    return SetConstantsF(true, start, data, count);
}

HRESULT IDirect3DDevice9::GetVertexShaderConstantF(UINT start, float* data, UINT count) const {
    if (!data || start > d3d9::kVertexConstants || count > d3d9::kVertexConstants - start) {
        return D3DERR_INVALIDCALL;
    }
    std::memcpy(data, m_State.vsConstF[start].data(), count * 4 * sizeof(float));
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetPixelShaderConstantF(UINT start, float* data, UINT count) const {
    if (!data || start > d3d9::kPixelConstants || count > d3d9::kPixelConstants - start) {
        return D3DERR_INVALIDCALL;
    }
    std::memcpy(data, m_State.psConstF[start].data(), count * 4 * sizeof(float));
    return D3D_OK;
}

namespace {

// N and W are deduced from the destination array, so the bounds check and the copy size follow the
// storage if its size changes. start and count are in registers of W values each, and a refused
// call copies nothing.
template <typename T, size_t N, size_t W>
HRESULT StoreConstants(std::array<std::array<T, W>, N>& slots, UINT start, const T* data, UINT count) {
    if (!data || start > N || count > N - start) {
        return D3DERR_INVALIDCALL;
    }
    std::memcpy(slots[start].data(), data, count * W * sizeof(T));
    return D3D_OK;
}

}  // namespace

// Integer writes share the dirty bit of the float registers but move neither the float block
// stamps nor m_ConstantWrites.
HRESULT IDirect3DDevice9::SetVertexShaderConstantI(UINT start, const int* data, UINT count) {
    Note(Call::SetVertexShaderConstantI, start, count);
    m_State.dirty |= d3d9::kDirtyVertexConstants;
    return StoreConstants(m_State.vsConstI, start, data, count);
}

HRESULT IDirect3DDevice9::SetPixelShaderConstantI(UINT start, const int* data, UINT count) {
    Note(Call::SetPixelShaderConstantI, start, count);
    m_State.dirty |= d3d9::kDirtyPixelConstants;
    return StoreConstants(m_State.psConstI, start, data, count);
}

// A boolean register is a single BOOL, not a group of four, so the table is flat and count is also
// the number of values read from data.
HRESULT IDirect3DDevice9::SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count) {
    Note(Call::SetVertexShaderConstantB, start, count);
    if (!data || start > d3d9::kBoolConstants || count > d3d9::kBoolConstants - start) {
        return D3DERR_INVALIDCALL;
    }
    std::memcpy(&m_State.vsConstB[start], data, count * sizeof(BOOL));
    m_State.dirty |= d3d9::kDirtyVertexConstants;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count) {
    Note(Call::SetPixelShaderConstantB, start, count);
    if (!data || start > d3d9::kBoolConstants || count > d3d9::kBoolConstants - start) {
        return D3DERR_INVALIDCALL;
    }
    std::memcpy(&m_State.psConstB[start], data, count * sizeof(BOOL));
    m_State.dirty |= d3d9::kDirtyPixelConstants;
    return D3D_OK;
}

// Direct3D 9 transform numbers are sparse, with view at 2, projection at 3 and world matrices from
// 256, so TransformSlot maps them to a compact index and refuses those it has no slot for.
HRESULT IDirect3DDevice9::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    Note(Call::SetTransform, state);
    UINT slot;
    if (!matrix || !d3d9::TransformSlot(state, &slot)) {
        return D3DERR_INVALIDCALL;
    }
    m_State.transforms[slot] = *matrix;
    m_State.dirty |= d3d9::kDirtyFixedFunction;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) const {
    UINT slot;
    if (!matrix || !d3d9::TransformSlot(state, &slot)) {
        return D3DERR_INVALIDCALL;
    }
    *matrix = m_State.transforms[slot];
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetMaterial(const D3DMATERIAL9* material) {
    Note(Call::SetMaterial);
    if (!material) {
        return D3DERR_INVALIDCALL;
    }
    m_State.material = *material;
    m_State.dirty |= d3d9::kDirtyFixedFunction;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetMaterial(D3DMATERIAL9* material) const {
    if (!material) {
        return D3DERR_INVALIDCALL;
    }
    *material = m_State.material;
    return D3D_OK;
}

// Stores the light and marks it as set, which GetLight and GetLightEnable require, but does not
// switch it on; an enabled light stays enabled with its new values.
HRESULT IDirect3DDevice9::SetLight(DWORD index, const D3DLIGHT9* light) {
    Note(Call::SetLight, index);
    if (!light || index >= d3d9::kLights) {
        return D3DERR_INVALIDCALL;
    }
    m_State.lights[index].light = *light;
    m_State.lights[index].set = true;
    m_State.dirty |= d3d9::kDirtyFixedFunction;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetLight(DWORD index, D3DLIGHT9* light) const {
    if (!light || index >= d3d9::kLights || !m_State.lights[index].set) {
        return D3DERR_INVALIDCALL;
    }
    *light = m_State.lights[index].light;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::LightEnable(DWORD index, BOOL enable) {
    Note(Call::LightEnable, index, enable);
    if (index >= d3d9::kLights) {
        return D3DERR_INVALIDCALL;
    }
    d3d9::LightSlot& slot = m_State.lights[index];
    // This also runs when enable is false, so disabling an untouched light defines it too, and
    // GetLight then succeeds for that index.
    if (!slot.set) {
        // Enabling a light that was never set gives it the default directional light.
        slot.light = {};
        slot.light.Type = D3DLIGHT_DIRECTIONAL;
        slot.light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
        slot.light.Direction = {0.0f, 0.0f, 1.0f};
        slot.set = true;
    }
    // BOOL is an integer and may hold values other than 0 and 1; enabling with 5 reads back as
    // TRUE from GetLightEnable.
    slot.enabled = enable != 0;
    m_State.dirty |= d3d9::kDirtyFixedFunction;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetLightEnable(DWORD index, BOOL* enable) const {
    if (!enable || index >= d3d9::kLights || !m_State.lights[index].set) {
        return D3DERR_INVALIDCALL;
    }
    *enable = m_State.lights[index].enabled ? TRUE : FALSE;
    return D3D_OK;
}

// Copies the four plane coefficients. Storing a plane does not activate it, as Direct3D 9 selects
// active planes with the D3DRS_CLIPPLANEENABLE render state.
HRESULT IDirect3DDevice9::SetClipPlane(DWORD index, const float* plane) {
    Note(Call::SetClipPlane, index);
    if (!plane || index >= d3d9::kClipPlanes) {
        return D3DERR_INVALIDCALL;
    }
    std::memcpy(m_State.clipPlanes[index].data(), plane, 4 * sizeof(float));
    m_State.dirty |= d3d9::kDirtyFixedFunction;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetClipPlane(DWORD index, float* plane) const {
    if (!plane || index >= d3d9::kClipPlanes) {
        return D3DERR_INVALIDCALL;
    }
    std::memcpy(plane, m_State.clipPlanes[index].data(), 4 * sizeof(float));
    return D3D_OK;
}
