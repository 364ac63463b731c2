/*
 * Adds up what the live objects hold by walking the handle table and sorting each object by its
 * dynamic type. Image sizes are computed from format and dimensions, while CPU copies are counted
 * at the size they really have. Surfaces that belong to a texture are skipped, since their texture
 * already accounts for them. The size histogram gathered on the way feeds the text of
 * DescribeRenderTargets.
 */
#include "platform/d3d9/d3d9_object_bytes.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/d3d9/d3d9_formats.h"
#include "platform/d3d9/d3d9_object.h"
#include "platform/d3d9/d3d9_resources.h"

size_t IDirect3DTexture9::ShadowBytes() const {
    size_t bytes = 0;
    // Levels get their storage on first use, so one that was never locked or asked for adds 0.
    for (const std::vector<uint8_t>& level : m_Shadows) bytes += level.size();
    return bytes;
}

size_t IDirect3DCubeTexture9::ShadowBytes() const {
    size_t bytes = 0;
    for (const std::vector<uint8_t>& level : m_Shadows) bytes += level.size();
    return bytes;
}

namespace d3d9 {

namespace {

constexpr DWORD kDrawnInto = D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL;

void AddImage(ObjectBytes* out, bool drawnInto, UINT width, UINT height, uint64_t bytes) {
    if (drawnInto) {
        ++out->renderTargets;
        out->renderTargetBytes += bytes;
        ++out->renderTargetSizes[std::to_string(width) + "x" + std::to_string(height)];
    } else {
        ++out->textures;
        out->textureBytes += bytes;
    }
}

// Each level halves both sides, but not below 1. At 4 bytes a pixel, a 4x2 image with 3 levels
// gives 32 + 8 + 4 = 44 bytes.
uint64_t ChainBytes(D3DFORMAT format, UINT width, UINT height, UINT levels) {
    uint64_t bytes = 0;
    for (UINT level = 0; level < levels; ++level)
        bytes += FormatLevelSize(format, std::max(1u, width >> level), std::max(1u, height >> level));
    return bytes;
}

}  // namespace

ObjectBytes LiveObjectBytes() {
    ObjectBytes out;
    // Handle 0 means none, so the walk starts at 1; slots of destroyed objects come back null.
    for (uint32_t handle = 1; handle < ObjectHandleLimit(); ++handle) {
        Object* object = ObjectFromHandle(handle);
        if (object == nullptr) continue;
        if (auto* texture = dynamic_cast<IDirect3DTexture9*>(object)) {
            AddImage(&out, (texture->Usage() & kDrawnInto) != 0, texture->Width(), texture->Height(),
                     ChainBytes(texture->Format(), texture->Width(), texture->Height(), texture->GetLevelCount()));
            out.shadowBytes += texture->ShadowBytes();
        } else if (auto* cube = dynamic_cast<IDirect3DCubeTexture9*>(object)) {
            // A cube map is counted as a sampled texture whatever its usage, with six full level
            // chains.
            AddImage(&out, false, cube->Edge(), cube->Edge(),
                     6 * ChainBytes(cube->Format(), cube->Edge(), cube->Edge(), cube->GetLevelCount()));
            out.shadowBytes += cube->ShadowBytes();
        } else if (auto* surface = dynamic_cast<IDirect3DSurface9*>(object)) {
            if (surface->Container() != nullptr) continue;  // a level of a texture counted above
            const D3DSURFACE_DESC& desc = surface->Desc();
            AddImage(&out, (desc.Usage & kDrawnInto) != 0, desc.Width, desc.Height,
                     FormatLevelSize(desc.Format, desc.Width, desc.Height));
            out.shadowBytes += surface->ShadowBytes();
        } else if (auto* buffer = dynamic_cast<Buffer*>(object)) {
            ++out.buffers;
            out.bufferBytes += buffer->Size();
        } else if (dynamic_cast<Shader*>(object) != nullptr) {
            ++out.shaders;
        }
    }
    return out;
}

std::string DescribeRenderTargets(const ObjectBytes& bytes) {
    std::vector<std::pair<std::string, uint64_t>> sizes(bytes.renderTargetSizes.begin(),
                                                        bytes.renderTargetSizes.end());
    // The pairs arrive in the map's text order, and the stable sort keeps that order for equal
    // counts, so the same contents give the same text.
    std::stable_sort(sizes.begin(), sizes.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string text = "render targets";
    for (size_t i = 0; i < sizes.size(); ++i)
        text += (i == 0 ? " " : ", ") + sizes[i].first + " x" + std::to_string(sizes[i].second);
    return sizes.empty() ? text + " none" : text;
}

}  // namespace d3d9
