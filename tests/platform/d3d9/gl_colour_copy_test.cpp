// StretchRect between colour surfaces of one format and one rectangle size: every byte of the
// source rectangle lands at the destination rectangle, nothing around it changes, and the
// device's drawing goes on afterwards.
#include <cstring>
#include <random>
#include <vector>

#include "support/platform/d3d9/gl_device_fixture.h"

namespace {

using d3d9test::GlDeviceTest;

using GlColourCopy = GlDeviceTest;

// The kind picks how Pattern fills texels, and texelBytes is the size of a whole texel, not of one
// channel.
struct Format {
    const char* name;
    D3DFORMAT format;
    UINT texelBytes;
    enum class Kind { Bytes, Halves, Floats } kind;
};

// Texel bytes no conversion may alter: any byte for the 8-bit formats, normal finite values for
// the float ones.
std::vector<uint8_t> Pattern(const Format& f, size_t bytes, uint32_t seed) {
    // A fixed seed makes the bytes the same on each run. The size must be a multiple of the
    // channel size, because the float branches write 2 or 4 bytes at a time.
    std::mt19937 random(seed);
    std::vector<uint8_t> out(bytes);
    for (size_t i = 0; i < bytes;) {
        if (f.kind == Format::Kind::Bytes) {
            out[i++] = static_cast<uint8_t>(random());
        } else if (f.kind == Format::Kind::Halves) {
            // Sign, an exponent from 1 to 30 and ten mantissa bits. Exponent 0 would give zeros or
            // denormals and 31 infinities or NaNs, whose bits a conversion may change.
            const auto h = static_cast<uint16_t>((random() & 0x8000u) | ((1u + random() % 30u) << 10) | (random() & 0x3FFu));
            std::memcpy(&out[i], &h, 2);
            i += 2;
        } else {
            // The biased exponent runs from 100 to 149, so magnitudes start at 2^-27 and stay
            // below 2^23, well inside the normal range.
            const uint32_t bits = (random() & 0x80000000u) | ((100u + random() % 50u) << 23) | (random() & 0x7FFFFFu);
            std::memcpy(&out[i], &bits, 4);
            i += 4;
        }
    }
    return out;
}

// Copies a square render target into a system memory surface of the same size and format, as
// GetRenderTargetData requires, and returns its rows packed without padding. The result is empty
// if a step fails.
std::vector<uint8_t> ReadBytes(IDirect3DDevice9* device, IDirect3DSurface9* target, D3DFORMAT format, UINT size,
                               UINT texelBytes) {
    IDirect3DSurface9* readBack = nullptr;
    std::vector<uint8_t> bytes;
    if (device->CreateOffscreenPlainSurface(size, size, format, D3DPOOL_SYSTEMMEM, &readBack, nullptr) != D3D_OK)
        return bytes;
    D3DLOCKED_RECT locked{};
    if (device->GetRenderTargetData(target, readBack) == D3D_OK &&
        readBack->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
        for (UINT y = 0; y < size; ++y) {
            // Pitch may be larger than a row of texels, so each row is found by pitch and only its
            // texels are kept.
            const auto* row = static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch;
            bytes.insert(bytes.end(), row, row + size * texelBytes);
        }
        readBack->UnlockRect();
    }
    readBack->Release();
    return bytes;
}

TEST_F(GlColourCopy, SameSizeRectanglesCopyEveryByteAndNothingElse) {
    const Format formats[] = {
        {"A8R8G8B8", D3DFMT_A8R8G8B8, 4, Format::Kind::Bytes},
        // Its alpha is stored though samplers read it as one.
        {"X8R8G8B8", D3DFMT_X8R8G8B8, 4, Format::Kind::Bytes},
        {"A16B16G16R16F", D3DFMT_A16B16G16R16F, 8, Format::Kind::Halves},
        {"G16R16F", D3DFMT_G16R16F, 4, Format::Kind::Halves},
        {"R32F", D3DFMT_R32F, 4, Format::Kind::Floats},
    };
    // From level 1 (32 x 32) of the source into level 0 of the destination, moved.
    const RECT from{4, 2, 28, 30};
    // Both rectangles are 24 x 28 with exclusive right and bottom edges, so the copy only moves
    // texels, 26 to the right and 18 down.
    const RECT to{30, 20, 54, 48};
    constexpr UINT kSourceSize = kSize / 2;
    for (const Format& f : formats) {
        SCOPED_TRACE(f.name);
        IDirect3DTexture9* source = nullptr;
        IDirect3DTexture9* dest = nullptr;
        ASSERT_EQ(m_Device->CreateTexture(kSize, kSize, 2, 0, f.format, D3DPOOL_MANAGED, &source, nullptr), D3D_OK);
        ASSERT_EQ(m_Device->CreateTexture(kSize, kSize, 1, D3DUSAGE_RENDERTARGET, f.format, D3DPOOL_DEFAULT, &dest,
                                          nullptr),
                  D3D_OK);
        // Kept as the reference for the copied texels; it covers just level 1, and level 0 of the
        // source is never written.
        const std::vector<uint8_t> pattern = Pattern(f, size_t{kSourceSize} * kSourceSize * f.texelBytes, 7);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(source->LockRect(1, &locked, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < kSourceSize; ++y)
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, &pattern[y * kSourceSize * f.texelBytes],
                        kSourceSize * f.texelBytes);
        source->UnlockRect(1);
        IDirect3DSurface9 *sourceLevel = nullptr, *destLevel = nullptr;
        source->GetSurfaceLevel(1, &sourceLevel);
        dest->GetSurfaceLevel(0, &destLevel);
        ASSERT_EQ(m_Device->SetRenderTarget(0, destLevel), D3D_OK);
        m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x40804020, 1.0f, 0);
        // The area around the copy is compared with what the clear really stored, read back in the
        // target's own format, so no expected value has to be worked out for each format.
        const std::vector<uint8_t> before = ReadBytes(m_Device, destLevel, f.format, kSize, f.texelBytes);
        // States a copy must not draw with, sent to GL by a draw (that writes nothing).
        m_Device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
        m_Device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
        m_Device->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
        // This corner does not touch the destination, which starts at (30, 20), so a copy still
        // clipped by the scissor would write nothing.
        const RECT corner{0, 0, 8, 8};
        m_Device->SetScissorRect(&corner);
        m_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        // Source zero and destination one keep what is already there, so a copy that blended would
        // leave the target unchanged.
        m_Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
        m_Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        ASSERT_EQ(DrawWhiteQuad(), D3D_OK);

        ASSERT_EQ(m_Device->StretchRect(sourceLevel, &from, destLevel, &to, D3DTEXF_POINT), D3D_OK);

        const std::vector<uint8_t> after = ReadBytes(m_Device, destLevel, f.format, kSize, f.texelBytes);
        ASSERT_EQ(after.size(), before.size());
        // Stops after five wrong texels, so a failed copy does not report thousands.
        int wrong = 0;
        for (UINT y = 0; y < kSize && wrong < 5; ++y) {
            for (UINT x = 0; x < kSize && wrong < 5; ++x) {
                // The rectangle's fields are signed, so the coordinates are cast before comparing.
                const bool inside = static_cast<LONG>(x) >= to.left && static_cast<LONG>(x) < to.right &&
                                    static_cast<LONG>(y) >= to.top && static_cast<LONG>(y) < to.bottom;
                // Inside, the position is moved back into the source: (30, 20) maps to (4, 2),
                // texel 2 * 32 + 4 = 68 of the pattern. Outside, the texel must be the one read
                // before the copy.
                const uint8_t* expected =
                    inside ? &pattern[((y - to.top + from.top) * kSourceSize + (x - to.left + from.left)) * f.texelBytes]
                           : &before[(y * kSize + x) * f.texelBytes];
                if (std::memcmp(&after[(y * kSize + x) * f.texelBytes], expected, f.texelBytes) != 0) {
                    ADD_FAILURE() << "texel " << x << ", " << y << (inside ? " (copied)" : " (outside the copy)");
                    ++wrong;
                }
            }
        }

        // The device's own state comes back for its next draw.
        m_Device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
        m_Device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
        m_Device->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
        m_Device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        if (f.format == D3DFMT_A8R8G8B8) {
            ASSERT_EQ(DrawWhiteQuad(), D3D_OK);
            const std::vector<D3DCOLOR> drawn = ReadPixels(destLevel);
            // The first texel lies within the old scissor corner and the second, (33, 23), beyond
            // it and inside the copied area. Both must be white, so a scissor, write mask or blend
            // left over from before shows up.
            EXPECT_EQ(drawn[0], 0xFFFFFFFFu);
            EXPECT_EQ(drawn[(to.top + 3) * kSize + to.left + 3], 0xFFFFFFFFu);
        }
        // The destination is still bound as the render target, so the back buffer takes its place
        // before the texture is released and the next format begins.
        ASSERT_EQ(m_Device->SetRenderTarget(0, m_BackBuffer), D3D_OK);
        sourceLevel->Release();
        destLevel->Release();
        source->Release();
        dest->Release();
    }
}

}  // namespace
