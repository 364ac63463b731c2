/*
 * Wraps a recording back end so that draws, clears, stretch copies and presents are each followed
 * by a sweep through data and code memory. The calls go to the inner back end first, then both
 * sweeps run on the calling thread. Their thread CPU time adds up in one total for the whole
 * program, which is not reset here, so a span's share is the difference between two readings.
 */
#include "frame_cost_sweep.h"

#include <sys/mman.h>

#include <cstring>

#include "../thread_clock.h"
#include "platform/d3d9/d3d9_device.h"

namespace framecost {

namespace {

constexpr size_t kLine = 64;
constexpr size_t kPage = 4096;
// x86-64: a short jump over the rest of its line to the next line's start, and a return.
constexpr uint8_t kShortJump = 0xEB;
constexpr uint8_t kReturn = 0xC3;

// Shared by all sweeping back ends and not synchronized, so sweeping and reading belong on one
// thread.
double g_DrawSweepSeconds = 0.0;

}  // namespace

// A write to every line, then a read of one of them so that the writes cannot be left out.
void DataSweep::Run() {
    // An empty buffer has no middle byte for the read below.
    if (m_Bytes.empty()) return;
    // The shift by 6 divides by the 64-byte line, so each line gets its own number, wrapping after
    // 256 lines.
    for (size_t i = 0; i < m_Bytes.size(); i += kLine) m_Bytes[i] = static_cast<uint8_t>(i >> 6);
    volatile uint8_t sink = m_Bytes[m_Bytes.size() / 2];
    (void)sink;
}

// Fills the pages while they are writable, then makes them executable. The members are set only
// after every step has worked, so a failure leaves a null pointer that Run and the destructor both
// check.
CodeSweep::CodeSweep(size_t bytes) {
    // Rounds up to whole pages: 5000 bytes become 8192, and 0 stays 0.
    const size_t size = (bytes + kPage - 1) / kPage * kPage;
    if (size == 0) return;
    void* code = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (code == MAP_FAILED) return;
    // Must come before the fill, because the first write to a page is what brings it into memory.
    madvise(code, size, MADV_NOHUGEPAGE);
    auto* bytesOut = static_cast<uint8_t*>(code);
    std::memset(bytesOut, kReturn, size);
    // Stops one line short, so the last line still begins with a return and ends the chain. One
    // page has 64 lines: 63 jumps, then the return at offset 4032.
    for (size_t line = 0; line + kLine < size; line += kLine) {
        bytesOut[line] = kShortJump;
        // The distance counts from the end of the two-byte jump, so 62 lands exactly 64 bytes
        // after its start.
        bytesOut[line + 1] = static_cast<uint8_t>(kLine - 2);
    }
    // Writing has to be finished by now, since the pages lose their write permission here.
    if (mprotect(code, size, PROT_READ | PROT_EXEC) != 0) {
        munmap(code, size);
        return;
    }
    m_Code = code;
    m_Size = size;
}

CodeSweep::~CodeSweep() {
    if (m_Code != nullptr) munmap(m_Code, m_Size);
}

void CodeSweep::Run() const {
    if (m_Code == nullptr) return;
    // The chain touches neither stack nor registers, so it can be called as a plain function, and
    // its final return comes back here.
    reinterpret_cast<void (*)()>(m_Code)();
}

double DrawSweepSeconds() {
    return g_DrawSweepSeconds;
}

namespace {

class SweepingBackend final : public d3d9::Backend {
public:
    // The size applies to each sweep separately; 0 leaves both with nothing to do.
    explicit SweepingBackend(size_t bytes)
        : m_Inner(d3d9::MakeRecordingBackend()), m_Data(bytes), m_Code(bytes) {}

    bool IsRecording() const override { return true; }
    HRESULT CreateBuffer(d3d9::Buffer* buffer, bool index) override {
        return m_Inner->CreateBuffer(buffer, index);
    }
    void UploadBuffer(d3d9::Buffer* buffer, UINT offset, UINT size, bool discard) override {
        m_Inner->UploadBuffer(buffer, offset, size, discard);
    }
    HRESULT CreateTexture(IDirect3DTexture9* texture) override { return m_Inner->CreateTexture(texture); }
    void UploadTextureLevel(IDirect3DTexture9* texture, UINT level) override {
        m_Inner->UploadTextureLevel(texture, level);
    }
    void ReadTextureLevel(IDirect3DTexture9* texture, UINT level) override {
        m_Inner->ReadTextureLevel(texture, level);
    }
    void GenerateMips(IDirect3DBaseTexture9* texture) override { m_Inner->GenerateMips(texture); }
    HRESULT CreateCubeTexture(IDirect3DCubeTexture9* texture) override {
        return m_Inner->CreateCubeTexture(texture);
    }
    void UploadCubeFace(IDirect3DCubeTexture9* texture, D3DCUBEMAP_FACES face, UINT level) override {
        m_Inner->UploadCubeFace(texture, face, level);
    }
    HRESULT CreateSurface(IDirect3DSurface9* surface) override { return m_Inner->CreateSurface(surface); }
    HRESULT CreateShader(d3d9::Shader* shader) override { return m_Inner->CreateShader(shader); }
    void DestroyObject(d3d9::Object* object) override { m_Inner->DestroyObject(object); }
    void Clear(d3d9::DeviceState& state, const RECT& area, DWORD flags, D3DCOLOR color, float z,
               DWORD stencil) override {
        m_Inner->Clear(state, area, flags, color, z, stencil);
        Sweep();
    }
    void Draw(d3d9::DeviceState& state, const d3d9::DrawCall& call) override {
        m_Inner->Draw(state, call);
        Sweep();
    }
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT& sourceRect, IDirect3DSurface9* dest,
                        const RECT& destRect, D3DTEXTUREFILTERTYPE filter) override {
        // The result is held across the sweep, so the caller resumes with its caches already
        // disturbed.
        const HRESULT result = m_Inner->StretchRect(source, sourceRect, dest, destRect, filter);
        Sweep();
        return result;
    }
    // Fills and surface reads pass straight through without a sweep, as creation and uploads do.
    HRESULT ColorFill(IDirect3DSurface9* surface, const RECT& rect, D3DCOLOR color) override {
        return m_Inner->ColorFill(surface, rect, color);
    }
    HRESULT ReadSurface(IDirect3DSurface9* source, IDirect3DSurface9* dest) override {
        return m_Inner->ReadSurface(source, dest);
    }
    HRESULT Present(IDirect3DSurface9* backBuffer, UINT interval, bool picture) override {
        const HRESULT result = m_Inner->Present(backBuffer, interval, picture);
        Sweep();
        return result;
    }

private:
    // The clock surrounds the sweeps alone, so the inner back end's work stays in the caller's
    // measured time.
    void Sweep() {
        const double start = ThreadSeconds();
        m_Data.Run();
        m_Code.Run();
        g_DrawSweepSeconds += ThreadSeconds() - start;
    }

    std::unique_ptr<d3d9::Backend> m_Inner;
    DataSweep m_Data;
    CodeSweep m_Code;
};

}  // namespace

std::unique_ptr<d3d9::Backend> MakeSweepingRecordingBackend(size_t bytes) {
    return std::make_unique<SweepingBackend>(bytes);
}

}  // namespace framecost
