/*
 * Gives pixel tests a GL device, a simple draw and a way to read colours back. SetUp creates the
 * device and fetches its back buffer, or else fails or skips the test according to the
 * environment; TearDown releases both. Reading back copies a render target to a system-memory
 * surface, locks it and packs each pixel into a D3DCOLOR. The video subsystem is closed once for
 * the whole run, not per test.
 */
#include "support/platform/d3d9/gl_device_fixture.h"

#include <SDL.h>
#include <strings.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/d3d9/d3dx_shader.h"

namespace d3d9test {

namespace {

// Shuts the video subsystem down once every test has run, so that the GL driver's worker
// threads are joined before the process exits and the leak checker stops the world.
class VideoShutdown : public ::testing::Environment {
public:
    void TearDown() override {
        // A run whose tests never started video has nothing to shut down.
        if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

// GoogleTest takes ownership of the environment, so nothing here deletes it; the pointer exists
// only to make the registration run during static initialisation.
[[maybe_unused]] ::testing::Environment* const g_VideoShutdown =
    ::testing::AddGlobalTestEnvironment(new VideoShutdown);

}  // namespace

bool SwitchIsOn(const char* value) {
    if (value == nullptr || *value == '\0') return false;
    // Case is ignored but the whole value must match: "OFF" is off, while "00" counts as on.
    for (const char* off : {"0", "false", "no", "off"})
        if (strcasecmp(value, off) == 0) return false;
    return true;
}

float HalfToFloat(uint16_t h) {
    const int exponent = (h >> 10) & 0x1F, mantissa = h & 0x3FF;
    const float sign = (h & 0x8000) != 0 ? -1.0f : 1.0f;
    // Exponent 0 covers zero and the subnormals, which have no implied leading bit; 0x0001 gives
    // 2^-24.
    if (exponent == 0) return sign * std::ldexp(static_cast<float>(mantissa), -24);
    if (exponent == 31) return mantissa == 0 ? sign * INFINITY : NAN;
    // Restores the implied bit; the bias of 15 plus ten mantissa bits makes 25. For 0x3800 the
    // exponent is 14 and the mantissa 0, so 1024 * 2^-11 = 0.5.
    return sign * std::ldexp(static_cast<float>(mantissa | 0x400), exponent - 25);
}

bool GlContextRequired() {
    return SwitchIsOn(std::getenv("CI")) || SwitchIsOn(std::getenv("VO_REQUIRE_GL"));
}

D3DPRESENT_PARAMETERS GlTestPresentParameters(UINT size) {
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = size;
    pp.BackBufferHeight = size;
    pp.BackBufferFormat = D3DFMT_A8R8G8B8;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return pp;
}

void GlDeviceTest::SetUp() {
    const D3DPRESENT_PARAMETERS pp = GlTestPresentParameters(kSize);
    if (FAILED(d3d9::CreateGlDevice(pp, nullptr, &m_Device))) {
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        std::string why = std::string("no OpenGL 4.5 core context with SDL_VIDEODRIVER=") +
                          (driver != nullptr ? driver : "(unset)");
        // Both FAIL and GTEST_SKIP return from SetUp, so the back buffer is requested only when a
        // device exists, and GoogleTest does not run the test body.
        if (GlContextRequired()) {
            FAIL() << why << " (required under CI or VO_REQUIRE_GL)";
        }
        GTEST_SKIP() << why << " (set CI=true or VO_REQUIRE_GL=1 to fail instead)";
    }
    ASSERT_EQ(m_Device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &m_BackBuffer), D3D_OK);
}

void GlDeviceTest::TearDown() {
    // GoogleTest calls TearDown even after SetUp failed or skipped, so either pointer may still be
    // null. The surface is released before the device it came from.
    if (m_BackBuffer) {
        m_BackBuffer->Release();
    }
    if (m_Device) {
        m_Device->Release();
    }
}

IDirect3DPixelShader9* MakePixelShader(IDirect3DDevice9* device, const char* source, const char* entry) {
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    const HRESULT hr = D3DXCompileShader(source, static_cast<UINT>(std::strlen(source)), nullptr, nullptr, entry,
                                         "ps_3_0", 0, &code, &errors, nullptr);
    // Any message fails the test, even if code was produced as well; ADD_FAILURE does not return,
    // so the buffer is still released and a usable shader is still built.
    if (errors != nullptr) {
        ADD_FAILURE() << static_cast<const char*>(errors->GetBufferPointer());
        errors->Release();
    }
    if (hr < 0 || code == nullptr) return nullptr;
    IDirect3DPixelShader9* shader = nullptr;
    device->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()), &shader);
    // The bytecode is needed only for the creation call. The caller owns the returned shader and
    // has to release it.
    code->Release();
    return shader;
}

std::vector<D3DCOLOR> ReadTargetColours(IDirect3DDevice9* device, IDirect3DSurface9* target) {
    const D3DSURFACE_DESC& desc = target->Desc();
    IDirect3DSurface9* copy = nullptr;
    std::vector<D3DCOLOR> pixels;
    // GetRenderTargetData needs a system-memory surface with the target's size and format, so all
    // three come from its description.
    if (FAILED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                   nullptr))) {
        ADD_FAILURE() << "no system-memory surface";
        return pixels;
    }
    EXPECT_EQ(device->GetRenderTargetData(target, copy), D3D_OK);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Every other format is copied as it stands, so such a target must have four bytes a pixel in
    // D3DCOLOR order.
    const bool half = desc.Format == D3DFMT_A16B16G16R16F;
    auto byte = [](uint16_t h) {
        // A NaN becomes 0, because fmax returns its other operand. A channel of 0.5 gives 127.5,
        // which lround takes to 128, and 2.0 is clamped to 255.
        return uint32_t(std::lround(std::fmin(std::fmax(HalfToFloat(h), 0.0f), 1.0f) * 255.0f));
    };
    pixels.resize(static_cast<size_t>(desc.Width) * desc.Height);
    for (UINT y = 0; y < desc.Height; ++y) {
        // The locked rows may be padded, so the source advances by the pitch while the output is
        // packed: at width 64, row 2 starts at index 128.
        const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch);
        D3DCOLOR* out = &pixels[size_t(y) * desc.Width];
        if (!half) {
            std::memcpy(out, row, desc.Width * 4u);
            continue;
        }
        for (UINT x = 0; x < desc.Width; ++x) {
            uint16_t rgba[4];
            std::memcpy(rgba, row + x * 8u, sizeof rgba);
            // The half floats lie in memory as red, green, blue, alpha, whereas D3DCOLOR has alpha
            // on top: opaque red becomes 0xFFFF0000.
            out[x] = byte(rgba[3]) << 24 | byte(rgba[0]) << 16 | byte(rgba[1]) << 8 | byte(rgba[2]);
        }
    }
    copy->UnlockRect();
    copy->Release();
    return pixels;
}

std::vector<D3DCOLOR> GlDeviceTest::ReadPixels(IDirect3DSurface9* target) { return ReadTargetColours(m_Device, target); }

std::vector<D3DCOLOR> GlDeviceTest::ReadBackBuffer() { return ReadPixels(m_BackBuffer); }

HRESULT GlDeviceTest::DrawWhiteQuad() {
    m_Device->SetRenderState(D3DRS_ZENABLE, FALSE);
    m_Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_Device->SetFVF(kScreenVertexFvf);
    const float s = static_cast<float>(kSize);
    // Positions are already in pixels, and the order top left, top right, bottom left, bottom
    // right lets a strip cover the square with two triangles.
    const ScreenVertex quad[4] = {{0, 0, 0, 1, 0xFFFFFFFF, 0, 0},
                                  {s, 0, 0, 1, 0xFFFFFFFF, 1, 0},
                                  {0, s, 0, 1, 0xFFFFFFFF, 0, 1},
                                  {s, s, 0, 1, 0xFFFFFFFF, 1, 1}};
    return m_Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex));
}

}  // namespace d3d9test
