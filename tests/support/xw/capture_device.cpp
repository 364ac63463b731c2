/*
 * Wraps the recording backend so that vertex data can be checked after a draw. The overrides pass
 * their arguments on to the inner backend, except IsRecording, which answers by itself; Draw first
 * appends a copy of the vertices to the caller's list. CreateCaptureDevice gives such a backend to
 * a new device, and drawing through that device then fills the list.
 */
#include "support/xw/capture_device.h"

#include <memory>

#include "platform/d3d9/d3d9_defaults.h"
#include "platform/d3d9/d3d9_resources.h"
#include "platform/d3d9/d3d9_state.h"

namespace xwtest {
namespace {

class CaptureBackend final : public d3d9::Backend {
public:
    explicit CaptureBackend(std::vector<CapturedDraw>* draws)
        : m_Inner(d3d9::MakeRecordingBackend()), m_Draws(draws) {}

    bool IsRecording() const override { return true; }
    HRESULT CreateBuffer(d3d9::Buffer* b, bool index) override { return m_Inner->CreateBuffer(b, index); }
    void UploadBuffer(d3d9::Buffer* b, UINT o, UINT s, bool d) override { m_Inner->UploadBuffer(b, o, s, d); }
    HRESULT CreateTexture(IDirect3DTexture9* t) override { return m_Inner->CreateTexture(t); }
    void UploadTextureLevel(IDirect3DTexture9* t, UINT l) override { m_Inner->UploadTextureLevel(t, l); }
    void ReadTextureLevel(IDirect3DTexture9* t, UINT l) override { m_Inner->ReadTextureLevel(t, l); }
    void GenerateMips(IDirect3DBaseTexture9* t) override { m_Inner->GenerateMips(t); }
    HRESULT CreateCubeTexture(IDirect3DCubeTexture9* t) override { return m_Inner->CreateCubeTexture(t); }
    void UploadCubeFace(IDirect3DCubeTexture9* t, D3DCUBEMAP_FACES f, UINT l) override { m_Inner->UploadCubeFace(t, f, l); }
    HRESULT CreateSurface(IDirect3DSurface9* s) override { return m_Inner->CreateSurface(s); }
    HRESULT CreateShader(d3d9::Shader* s) override { return m_Inner->CreateShader(s); }
    void DestroyObject(d3d9::Object* o) override { m_Inner->DestroyObject(o); }
    void Clear(d3d9::DeviceState& st, const RECT& a, DWORD f, D3DCOLOR c, float z, DWORD s) override {
        m_Inner->Clear(st, a, f, c, z, s);
    }
    // The two branches exclude each other through userVertices, so a call adds at most one entry.
    // An indexed draw from a buffer adds none, nor does a draw with no buffer on stream 0; both
    // still reach the inner backend.
    void Draw(d3d9::DeviceState& state, const d3d9::DrawCall& call) override {
        const d3d9::StreamBinding& stream = state.streams[0];
        if (!call.indexed && call.userVertices == nullptr && stream.buffer != nullptr) {
            CapturedDraw draw{call.type, call.vertexCount, stream.stride, {}};
            // Byte position of the first vertex: with offset 56, stride 28 and startVertex 3 it is
            // 56 + 84 = 140, and three vertices then reach up to 224. The casts come first so that
            // the products are taken in size_t rather than UINT.
            const size_t begin = stream.offset + size_t(call.startVertex) * stream.stride;
            const size_t bytes = size_t(call.vertexCount) * stream.stride;
            // A range past the end of the buffer leaves the vertices empty, yet the entry is still
            // added, so the number and order of draws hold.
            if (begin + bytes <= stream.buffer->Size())
                draw.vertices.assign(stream.buffer->Data() + begin, stream.buffer->Data() + begin + bytes);
            m_Draws->push_back(std::move(draw));
        }
        if (call.userVertices != nullptr) {
            const auto* bytes = static_cast<const uint8_t*>(call.userVertices);
            // The length comes from userBytes, not from count times stride. The bytes are copied
            // because the entry outlives the call.
            m_Draws->push_back({call.type, call.vertexCount, call.userStride,
                                std::vector<uint8_t>(bytes, bytes + call.userBytes)});
        }
        m_Inner->Draw(state, call);
    }
    HRESULT StretchRect(IDirect3DSurface9* s, const RECT& sr, IDirect3DSurface9* d, const RECT& dr,
                        D3DTEXTUREFILTERTYPE f) override {
        return m_Inner->StretchRect(s, sr, d, dr, f);
    }
    HRESULT ColorFill(IDirect3DSurface9* s, const RECT& r, D3DCOLOR c) override {
        return m_Inner->ColorFill(s, r, c);
    }
    HRESULT ReadSurface(IDirect3DSurface9* s, IDirect3DSurface9* d) override {
        return m_Inner->ReadSurface(s, d);
    }
    HRESULT Present(IDirect3DSurface9* b, UINT i, bool picture) override { return m_Inner->Present(b, i, picture); }

private:
    std::unique_ptr<d3d9::Backend> m_Inner;
    // Borrowed from the caller and not freed here.
    std::vector<CapturedDraw>* m_Draws;
};

}  // namespace

HRESULT CreateCaptureDevice(const D3DPRESENT_PARAMETERS& parameters, std::vector<CapturedDraw>* draws,
                            IDirect3DDevice9** device) {
    return d3d9::CreateDevice(std::make_unique<CaptureBackend>(draws), parameters, d3d9::DefaultCaps(),
                              device);
}

}  // namespace xwtest
