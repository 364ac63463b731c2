// The recording back end: no GPU. Resources keep their CPU shadows, draws and clears are only
// counted by the device. Used by tests without GL and as the logged fallback when GL fails.
#include <cstring>

#include "platform/d3d9/d3d9_defaults.h"
#include "platform/d3d9/d3d9_device.h"

namespace d3d9 {
namespace {

// Accepts every call and reports success, so the device and resource code above it runs unchanged
// without a GPU. Uploads can be empty because locked data is written straight into the resources'
// own CPU shadows, which stay the only copy.
class RecordingBackend final : public Backend {
public:
    bool IsRecording() const override { return true; }
    HRESULT CreateBuffer(Buffer*, bool) override { return D3D_OK; }
    void UploadBuffer(Buffer*, UINT, UINT, bool) override {}
    HRESULT CreateTexture(IDirect3DTexture9*) override { return D3D_OK; }
    void UploadTextureLevel(IDirect3DTexture9*, UINT) override {}
    void ReadTextureLevel(IDirect3DTexture9*, UINT) override {}
    void GenerateMips(IDirect3DBaseTexture9*) override {}
    HRESULT CreateCubeTexture(IDirect3DCubeTexture9*) override { return D3D_OK; }
    void UploadCubeFace(IDirect3DCubeTexture9*, D3DCUBEMAP_FACES, UINT) override {}
    HRESULT CreateSurface(IDirect3DSurface9*) override { return D3D_OK; }
    HRESULT CreateShader(Shader*) override { return D3D_OK; }
    void DestroyObject(Object*) override {}
    // Clear and Draw drop the dirty bits as if the state had been applied; otherwise the changes
    // of earlier calls would stay marked for good.
    void Clear(DeviceState& state, const RECT&, DWORD, D3DCOLOR, float, DWORD) override { state.dirty = 0; }
    void Draw(DeviceState& state, const DrawCall&) override { state.dirty = 0; }
    // Reports success without copying, so the destination's shadow keeps its old bytes.
    HRESULT StretchRect(IDirect3DSurface9*, const RECT&, IDirect3DSurface9*, const RECT&,
                        D3DTEXTUREFILTERTYPE) override {
        return D3D_OK;
    }
    HRESULT ColorFill(IDirect3DSurface9*, const RECT&, D3DCOLOR) override { return D3D_OK; }
    HRESULT ReadSurface(IDirect3DSurface9*, IDirect3DSurface9* dest) override {
        // Nothing is ever rendered here, so a read gives zeros. Shadow() has to come first: it
        // allocates the storage when it is still empty, and for a texture level it returns the
        // texture's own storage.
        std::vector<uint8_t>& shadow = dest->Shadow();
        std::memset(shadow.data(), 0, shadow.size());
        return D3D_OK;
    }
    HRESULT Present(IDirect3DSurface9*, UINT, bool) override { return D3D_OK; }
};

}  // namespace

std::unique_ptr<Backend> MakeRecordingBackend() { return std::make_unique<RecordingBackend>(); }

HRESULT CreateRecordingDevice(const D3DPRESENT_PARAMETERS& parameters, const D3DCAPS9* caps,
                              IDirect3DDevice9** device) {
    // Only the output pointer is checked here; null caps are allowed and select DefaultCaps().
    if (!device) {
        return D3DERR_INVALIDCALL;
    }
    return CreateDevice(MakeRecordingBackend(), parameters, caps ? *caps : DefaultCaps(), device);
}

}  // namespace d3d9
