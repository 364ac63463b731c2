// What the sprite system's texture entries need of the scene layer in a test: the arena, a
// recording device with the graphics library on it, the object manager and the texture system.
#pragma once

#include <cstdint>

class IDirect3DDevice9;
class VoHeap;

namespace testsupport {

class SceneTextureEnv {
public:
    SceneTextureEnv();
    ~SceneTextureEnv();
    SceneTextureEnv(const SceneTextureEnv&) = delete;
    SceneTextureEnv& operator=(const SceneTextureEnv&) = delete;

    bool Ok() const { return m_Ok; }
    // Deletes the released containers (the layer's frame-end sweep).
    void Sweep();

private:
    bool m_Ok = false;
    IDirect3DDevice9* m_Device = nullptr;
    void* m_TextureArea = nullptr;
    void* m_ObjectArea = nullptr;
    VoHeap* m_TextureHeap = nullptr;
    VoHeap* m_ObjectHeap = nullptr;
};

}  // namespace testsupport
