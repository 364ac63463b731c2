// GL back end: the storage of textures drawn into, made at their first use. A software driver
// writes every byte of a texture's storage when it makes it, and many render targets (the
// channels of idle techniques and empty layers) are only ever cleared: a clear that covers the
// whole of every texture it writes, while they have no storage, is kept as the values they hold
// and written when the storage is made. Their contents read back the same either way.
#include <algorithm>

#include "platform/d3d9/d3d9_formats.h"
#include "platform/d3d9/gl_backend.h"
#include "platform/d3d9/gl_backend_impl.h"

namespace d3d9::gl {

namespace {

// Bytes of live render-target storage the GL devices made.
uint64_t g_TargetStorageBytes = 0;

// A texture name with its parameters; its storage is made by AllocateStorage. False for a format
// GL lacks.
bool MakeTextureName(const Api& gl, D3DFORMAT format, UINT levels, GLuint* name) {
    GlFormat f;
    if (!ToGlFormat(format, &f)) {
        return false;
    }
    gl.CreateTextures(GL_TEXTURE_2D, 1, name);
    gl.TextureParameteriv(*name, GL_TEXTURE_SWIZZLE_RGBA, f.swizzle);
    gl.TextureParameteri(*name, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
    if (f.depth && f.stencil) {
        gl.TextureParameteri(*name, GL_DEPTH_STENCIL_TEXTURE_MODE, GL_DEPTH_COMPONENT);
    }
    return true;
}

void AllocateStorage(const Api& gl, GLuint name, const PendingStorage& storage) {
    GlFormat f;
    ToGlFormat(storage.format, &f);
    gl.TextureStorage2D(name, static_cast<GLsizei>(storage.levels), f.internalFormat,
                        static_cast<GLsizei>(storage.width), static_cast<GLsizei>(storage.height));
}

// Writes the values the kept clears left into level 0 of the new storage.
void WriteKeptClear(const Api& gl, GLuint name, const PendingStorage& storage) {
    GlFormat f;
    ToGlFormat(storage.format, &f);
    if (!f.depth) {
        gl.ClearTexImage(name, 0, GL_RGBA, GL_FLOAT, storage.color);
    } else if (f.stencil) {
        struct {
            GLfloat depth;
            GLuint stencil;
        } const value{static_cast<GLfloat>(storage.depth), static_cast<GLuint>(storage.stencil)};
        gl.ClearTexImage(name, 0, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV, &value);
    } else {
        const GLfloat depth = static_cast<GLfloat>(storage.depth);
        gl.ClearTexImage(name, 0, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    }
}

uint64_t StorageBytes(const PendingStorage& storage) {
    uint64_t bytes = 0;
    for (UINT level = 0; level < storage.levels; ++level)
        bytes += FormatLevelSize(storage.format, std::max(1u, storage.width >> level),
                                 std::max(1u, storage.height >> level));
    return bytes;
}

bool Covers(const ClearValues& clear, const PendingStorage& storage) {
    return clear.x <= 0 && clear.y <= 0 && int64_t{clear.x} + clear.width >= int64_t{storage.width} &&
           int64_t{clear.y} + clear.height >= int64_t{storage.height};
}

}  // namespace

GLuint GlBackend::MakeTexture(D3DFORMAT format, UINT width, UINT height, UINT levels, bool drawnInto) {
    GLuint name = 0;
    if (!MakeTextureName(m_Gl, format, levels, &name)) {
        return 0;
    }
    PendingStorage storage;
    storage.format = format;
    storage.width = width;
    storage.height = height;
    storage.levels = levels;
    if (drawnInto) {
        m_PendingStorage[name] = storage;
    } else {
        AllocateStorage(m_Gl, name, storage);
    }
    return name;
}

void GlBackend::EnsureStorage(GLuint name) {
    // Name 0 (no texture) never has storage pending.
    if (name == 0 || m_PendingStorage.empty()) return;
    const auto it = m_PendingStorage.find(name);
    if (it == m_PendingStorage.end()) return;
    DriverAllocations driver;
    AllocateStorage(m_Gl, name, it->second);
    if (it->second.cleared) WriteKeptClear(m_Gl, name, it->second);
    const uint64_t bytes = StorageBytes(it->second);
    m_TargetStorage[name] = bytes;
    g_TargetStorageBytes += bytes;
    m_PendingStorage.erase(it);
}

bool GlBackend::KeepClear(const FramebufferKey& key, const ClearValues& clear) {
    if (m_PendingStorage.empty()) return false;
    PendingStorage* colors[kRenderTargets] = {};
    PendingStorage* depth = nullptr;
    const auto pending = [this, &clear](GLuint name, GLint level) -> PendingStorage* {
        const auto it = m_PendingStorage.find(name);
        return it != m_PendingStorage.end() && level == 0 && Covers(clear, it->second) ? &it->second : nullptr;
    };
    if (clear.mask & GL_COLOR_BUFFER_BIT) {
        for (UINT i = 0; i < kRenderTargets; ++i) {
            if (key.color[i] == 0) continue;
            colors[i] = pending(key.color[i], key.colorLevel[i]);
            if (colors[i] == nullptr) return false;
        }
    }
    if ((clear.mask & (GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT)) && key.depth != 0) {
        depth = pending(key.depth, 0);
        if (depth == nullptr) return false;
    }
    for (PendingStorage* color : colors) {
        if (color == nullptr) continue;
        std::copy(clear.color, clear.color + 4, color->color);
        color->cleared = true;
    }
    if (depth != nullptr) {
        if (clear.mask & GL_DEPTH_BUFFER_BIT) depth->depth = clear.depth;
        if (clear.mask & GL_STENCIL_BUFFER_BIT) depth->stencil = clear.stencil;
        depth->cleared = true;
    }
    return true;
}

void GlBackend::ForgetStorage(GLuint name) {
    m_PendingStorage.erase(name);
    const auto it = m_TargetStorage.find(name);
    if (it == m_TargetStorage.end()) return;
    g_TargetStorageBytes -= it->second;
    m_TargetStorage.erase(it);
}

void GlBackend::ForgetAllStorage() {
    for (const auto& [name, bytes] : m_TargetStorage) g_TargetStorageBytes -= bytes;
    m_TargetStorage.clear();
    m_PendingStorage.clear();
}

}  // namespace d3d9::gl

namespace d3d9 {

uint64_t LiveTargetStorageBytes() { return gl::g_TargetStorageBytes; }

}  // namespace d3d9
