// The type-0 mirror overlay on the GL device: the slot channel's image laid over channel 11,
// flipped left-right.
#include "render/water/reflect_mgr.h"
#include "scenegfx/camera/ka_camera.h"
#include "support/render/post_gl_fixture.h"

namespace {

using testsupport::PostRgba;
using testsupport::ToRgba;

constexpr int32_t kMirrorChannel = 40;
constexpr int32_t kMirrorCameraSlot = 35;
constexpr ReflectPlane kWall{{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f}};

class ReflectMgrGl : public testsupport::PostGlTest {};

TEST_F(ReflectMgrGl, TypeZeroOverlayShowsTheMirrorImageFlippedLeftRight) {
    if (IsSkipped()) return;
    KaCamera* game = CameraTable_GetCamera(9);
    ASSERT_NE(game, nullptr);
    game->SetPositionXYZ(0.0f, 0.0f, 10.0f);
    game->SetTargetXYZ(0.0f, 0.0f, 0.0f);
    game->SetUpVectorXYZ(0.0f, 1.0f, 0.0f);
    game->SetNear(0.5f);
    game->SetFar(800.0f);
    ASSERT_NE(ReflectMgr_Create(m_Root), nullptr);
    ASSERT_EQ(ReflectMgr_Add(&kWall, 0, kMirrorChannel, kMirrorCameraSlot, 0, 0), 1);
    // The 40 x 30 mirror image: red on its left quarter, green on the rest.
    const int32_t w = testsupport::kPostGlWidth / 8, h = testsupport::kPostGlHeight / 8;
    Fill(kMirrorChannel, 0xFF00FF00u);
    const RECT left{0, 0, w / 4, h};
    Fill(kMirrorChannel, 0xFFFF0000u, &left);
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // the flush clears channel 11 to it first
    RenderChannel_GetEnv(11)->SetClearColorOverride(1, black);

    RunFrame({11});
    const std::vector<D3DCOLOR> pixels = Pixels(11);
    ASSERT_EQ(pixels.size(), size_t(testsupport::kPostGlWidth) * testsupport::kPostGlHeight);
    // The red quarter covers the right quarter of the screen, the green the rest.
    for (auto [x, y] : {std::pair{300, 20}, std::pair{250, 120}, std::pair{310, 230}}) {
        const PostRgba got = ToRgba(Pixel(pixels, x, y));
        EXPECT_GE(got.r, 250) << x << "," << y;
        EXPECT_LE(got.g, 5) << x << "," << y;
    }
    for (auto [x, y] : {std::pair{10, 20}, std::pair{60, 120}, std::pair{200, 230}}) {
        const PostRgba got = ToRgba(Pixel(pixels, x, y));
        EXPECT_LE(got.r, 5) << x << "," << y;
        EXPECT_GE(got.g, 250) << x << "," << y;
    }
}

}  // namespace
