// The compositor's GL tests: the shared channel GL set-up (our shaders on a temporary "shader+"
// mount, the real channel table, cameras on the listed channels) with the manager's targets at
// the display size (320 x 240), input images made with clears, and readback of a channel's
// colour target.
#pragma once

#include <bit>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "render/compositor/composition_pass.h"
#include "render/compositor/composition_technique.h"
#include "render/compositor/compositor_mgr.h"
#include "render/compositor/compositor_script.h"
#include "support/framework/print_capture.h"
#include "support/game/bank_fixture.h"
#include "support/render/post_gl_fixture.h"

namespace compositortest {

inline constexpr int32_t kCompositorGlWidth = testsupport::kPostGlWidth;
inline constexpr int32_t kCompositorGlHeight = testsupport::kPostGlHeight;

struct Rgb {
    int r, g, b;
};

inline Rgb ToRgb(D3DCOLOR colour) {
    return {int((colour >> 16) & 0xFF), int((colour >> 8) & 0xFF), int(colour & 0xFF)};
}

inline bool NearRgb(D3DCOLOR colour, Rgb expected, int tolerance = 3) {
    const Rgb c = ToRgb(colour);
    return std::abs(c.r - expected.r) <= tolerance && std::abs(c.g - expected.g) <= tolerance &&
           std::abs(c.b - expected.b) <= tolerance;
}

// Eight vertical bands of different colours: band i spans x from 40 i to 40 i + 40.
inline Rgb BandColour(int band) {
    return {20 + band * 30, 230 - band * 25, 60 + (band % 3) * 70};
}
inline D3DCOLOR ToColour(Rgb c, int alpha = 255) {
    return D3DCOLOR(uint32_t(alpha) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b));
}

class CompositorGlTest : public testsupport::ChannelGlTest {
protected:
    CompositorGlTest() { m_SortCapacity = 64; }
    // The channels whose environments get their layout's camera and screen.
    std::vector<int32_t> CameraChannels() const override = 0;

    void SetUp() override {
        ChannelGlTest::SetUp();
        if (!Started()) return;
        m_Manager = CompositorMgr_Create(m_Root);
        ASSERT_NE(m_Manager, nullptr);
    }
    void TearDown() override {
        delete m_Manager;
        m_Manager = nullptr;
        ChannelGlTest::TearDown();
    }
    void ReleaseFileServer() override {
        if (m_Folder) {
            testsupport::PrintCapture quiet;  // the folder takes the file server with it
            m_Folder.reset();
        } else {
            VoFileServerDestroy();
        }
    }

    // Adds the technique, enables it alone with its targets made (a first draw would make them);
    // the shaders must compile.
    CompositionTechnique* Use(int32_t type) {
        testsupport::PrintCapture capture;
        m_Manager->AddTechnique(type, -1);
        EXPECT_EQ(capture.Text().find("--Error"), std::string::npos) << capture.Text();
        m_Manager->DisableAll();
        CompositionTechnique* technique = m_Manager->FindTechnique(type);
        if (technique != nullptr) {
            technique->SetEnabled(1);
            technique->MakeTargets();
        }
        return technique;
    }
    void FillBands(int32_t channel) {
        for (int band = 0; band < 8; ++band) {
            const RECT rect{band * 40, 0, band * 40 + 40, kCompositorGlHeight};
            Fill(channel, D3DCLEAR_TARGET, ToColour(BandColour(band)), 1.0f, &rect);
        }
    }
    // The band centres at three heights: far from every band edge.
    void ExpectBands(const std::vector<D3DCOLOR>& pixels, const char* what, int tolerance = 3) {
        for (int band = 0; band < 8; ++band)
            for (int y : {20, 120, 220}) {
                const D3DCOLOR got = Pixel(pixels, band * 40 + 20, y);
                EXPECT_TRUE(NearRgb(got, BandColour(band), tolerance))
                    << what << ": band " << band << " y " << y << " got " << std::hex << got;
            }
    }

    // Set by the tests that load banks; goes after the cameras, before the session.
    std::unique_ptr<testsupport::BankFolder> m_Folder;
    CompositorManager* m_Manager = nullptr;
};

}  // namespace compositortest
