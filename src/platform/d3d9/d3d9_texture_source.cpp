/*
 * Keeps a per-thread pointer to the current image name; each scope saves the pointer it replaces
 * and restores it when destroyed. The characters are not copied, so they must outlive the scope.
 */
#include "platform/d3d9/d3d9_texture_source.h"

namespace d3d9 {
namespace {

thread_local const char* t_TextureSource = nullptr;

}  // namespace

TextureSourceScope::TextureSourceScope(const char* name) : m_Previous(t_TextureSource) {
    t_TextureSource = name;
}

TextureSourceScope::~TextureSourceScope() {
    t_TextureSource = m_Previous;
}

std::string TextureSourceSuffix() {
    if (t_TextureSource == nullptr || t_TextureSource[0] == '\0') return {};
    return std::string(" (") + t_TextureSource + ")";
}

std::string CurrentTextureSource() {
    return t_TextureSource != nullptr ? std::string(t_TextureSource) : std::string();
}

}  // namespace d3d9
