// The effect rig on a GL device: the effect device and the draw manager over the device a GL
// fixture made (after XwDeviceInit), the standard shader's vertex-colour variants, and channel 11
// with a square target of the fixture's size, the game camera (slot 9) and its screen, so that
// effects created in the scene draw into channel 11 at the render-channel flush.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/d3d9/d3d9_types.h"
#include "support/vfx/effect_rig.h"

class IDirect3DDevice9;
class IDirect3DTexture9;
class PlixomenForester;
class QmxQuimbelSortManager;

namespace xwtest {
class ShaderTable;
}

namespace testsupport {

// A data set of one camera-facing quad of `size` world units at its node: a primitive node
// (one sprite, drawn at once through the draw manager) with a material of `colour` and a texture
// essence, under a root core that plays on. Effect draws sample texture stage 0, so the quad
// shows colour only once a texture is given (EffectGlRig::GiveTexture).
std::vector<uint8_t> OneQuadEffectSet(float size, uint32_t colour = 0xFFFFFFFFu);

class EffectGlRig {
public:
    // `size`: the square target's and screen's side in pixels; `shaderCapacity`: the shader
    // table's programs (the vertex-colour set fills 16; models loaded later request more).
    EffectGlRig(IDirect3DDevice9* device, int32_t size, int32_t shaderCapacity = 16);
    ~EffectGlRig();
    EffectGlRig(const EffectGlRig&) = delete;
    EffectGlRig& operator=(const EffectGlRig&) = delete;
    bool Ready() const { return m_Ready; }

    EffectRig& Effects() { return *m_Effects; }
    // The game camera at `eye` looking at `target` (up +y, a quarter turn of field of view).
    void PlaceCamera(float ex, float ey, float ez, float tx, float ty, float tz);
    // A further channel with a square target of the rig's size, drawn through camera `slot` (its
    // screen sized like the game's, the camera placed as the rig's first placement), flushed by
    // Frame after channel 11.
    void AddChannel(int32_t channel, int32_t slot);
    // Camera `slot` at `eye` looking at `target`, as PlaceCamera.
    void PlaceSlotCamera(int32_t slot, float ex, float ey, float ez, float tx, float ty, float tz);
    // The scene walk, the effect cameras handed over, the channels flushed, the entries dropped.
    void Frame();
    // A 2 x 2 texture of one colour (rgb), kept until the rig goes, set on every node the
    // forester has made so far.
    void GiveTexture(PlixomenForester* forester, uint32_t rgb);
    // Channel 11's target as 8-bit colours (its half floats clamped to 0..1).
    std::vector<D3DCOLOR> ChannelPixels() const { return ChannelPixels(11); }
    std::vector<D3DCOLOR> ChannelPixels(int32_t channel) const;
    D3DCOLOR ChannelPixel(int x, int y) const;
    // How many of the pixels have the colour rgb (alpha ignored).
    static int32_t CountPixels(uint32_t rgb, const std::vector<D3DCOLOR>& pixels);
    // The pixel of a world point under the game camera.
    void PixelOf(float x, float y, float z, int* px, int* py) const { PixelOf(9, x, y, z, px, py); }
    // The pixel of a world point under camera `slot`.
    void PixelOf(int32_t slot, float x, float y, float z, int* px, int* py) const;

private:
    IDirect3DDevice9* m_Device = nullptr;
    int32_t m_Size = 0;
    bool m_Ready = false;
    std::unique_ptr<EffectRig> m_Effects;
    std::unique_ptr<xwtest::ShaderTable> m_Shaders;
    std::unique_ptr<QmxQuimbelSortManager> m_Sorter;
    std::vector<IDirect3DTexture9*> m_Textures;
    std::vector<int32_t> m_Channels;  // flushed by Frame, in order
};

}  // namespace testsupport
