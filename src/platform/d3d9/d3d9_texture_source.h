// The name of the image the texture loads on this thread are reading, for their messages: loads
// from memory see only bytes, and a refusal that names no file cannot be acted on.
#pragma once

#include <string>

namespace d3d9 {

// Names the image while it lives; scopes nest, the innermost name counts.
class TextureSourceScope {
public:
    explicit TextureSourceScope(const char* name);
    ~TextureSourceScope();
    TextureSourceScope(const TextureSourceScope&) = delete;
    TextureSourceScope& operator=(const TextureSourceScope&) = delete;

private:
    const char* m_Previous;
};

// " (<name>)" inside a scope with a name, "" otherwise.
std::string TextureSourceSuffix();
// The innermost name, "" outside every scope: loaders that create their texture later (a staged
// upload) keep a copy and name it again then.
std::string CurrentTextureSource();

}  // namespace d3d9
