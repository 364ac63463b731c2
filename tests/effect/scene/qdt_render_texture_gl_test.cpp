// The render-texture node on the GL device (64 x 64): its subtree lands in its texture, cleared
// to opaque black every frame, the screen target comes back after it, other nodes draw with the
// texture through its id, and a node whose target cannot be made lets its subtree draw on screen.
#include <memory>
#include <vector>

#include "../core/draw/effect_gl_fixture.h"
#include "effect/core/draw/qm_texture_list.h"
#include "effect/core/draw/qmx_directx_device.h"
#include "effect/core/draw/qmx_primitive.h"
#include "effect/core/draw/qmx_render_target.h"
#include "effect/core/qmx_qdt_data_control.h"
#include "effect/scene/qdt_render_texture.h"
#include "effect/scene/qdt_root.h"
#include "platform/d3d9/d3d9_resources.h"
#include "support/effect/essence_scene.h"

namespace {

constexpr D3DCOLOR kRtBlue = 0xFF0000FFu;
constexpr D3DCOLOR kRtGreen = 0xFF00FF00u;
constexpr D3DCOLOR kRtOpaqueBlack = 0xFF000000u;
constexpr int32_t kRtTargetId = 7;
// Two triangles over pixels [0, 32) x [0, 32): x, y, u, v.
constexpr float kRtQuadCorners[6][4] = {{0, 0, 0, 0}, {32, 0, 1, 0}, {0, 32, 0, 1},
                                        {32, 0, 1, 0}, {32, 32, 1, 1}, {0, 32, 0, 1}};

// Draws a screen quad over pixels [0, 32) x [0, 32) with the texture list and state it is given.
class RtQuadNode : public QmxQuimbel {
public:
    RtQuadNode(QmxQuimbel* parent, QmTextureList* list, QmxTextureState* state)
        : QmxQuimbel(parent, nullptr, 0, 0), m_List(list), m_State(state) {}
    uint32_t GetType() override { return 3; }
    void Draw(QmxQuimbel*, QmxQuimbelSortManager*, int32_t) override {
        m_State->m_Values[QMX_TS_MIN_FILTER] = m_State->m_Values[QMX_TS_MAG_FILTER] = 0;
        QmxDynamicPrimitive quad;
        quad.SetTexture(0, m_List, m_State);
        if (quad.Begin(2, 6, 1, QMX_DRAW_SCREEN, QMX_KIND_TRIANGLE_LIST, nullptr, 0) != 1) return;
        for (const auto& c : kRtQuadCorners) quad.AddPixelPCT(c[0], c[1], -1.0f, 0xFFFFFFFFu, c[2], c[3]);
        quad.Draw();
    }

private:
    QmTextureList* m_List;
    QmxTextureState* m_State;
};

class RenderTextureGlTest : public drawtest::EffectDeviceGlTest {
protected:
    void SetUp() override {
        EffectDeviceGlTest::SetUp();
        if (!Ready()) return;
        MakeGreenTexture(&m_GreenTexture);
        if (m_GreenTexture == nullptr) return;
        ASSERT_EQ(m_Green.ConstructSingle(m_GreenTexture, nullptr), 1);
    }
    void TearDown() override {
        if (m_Env != nullptr) {
            m_Top.reset();
            m_Scenes.clear();
            m_Green.Reset();
            if (m_GreenTexture != nullptr) m_GreenTexture->Release();
        }
        EffectDeviceGlTest::TearDown();
    }

    QdtRenderTexture* MakeNode(int32_t width, int32_t height) {
        testsupport::SceneNode node;
        node.type = QMX_NODE_TYPE_RENDER_TEXTURE;
        node.typeData = {static_cast<uint32_t>(kRtTargetId), static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
        m_Scenes.push_back(std::make_unique<testsupport::EssenceScene>(node, nullptr));
        QmxQdtDataControl* control = m_Scenes.back()->Control();
        if (!m_Top) m_Top = std::make_unique<QdtRoot>();
        return new QdtRenderTexture(m_Top.get(), control, control->GetNode(0), nullptr);
    }
    // The update pass marks the nodes updated; only updated nodes are drawn.
    void Frame() {
        QmxQuimbel::UpdatePass(m_Top.get(), nullptr);
        m_Top->DrawTree(nullptr, nullptr, 1);
    }
    void ClearScreen() { m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kRtBlue, 1.0f, 0); }
    std::vector<D3DCOLOR> TexturePixels(QdtRenderTexture* node) {
        IDirect3DSurface9* level = nullptr;
        EXPECT_EQ(node->GetRenderTarget()->GetTextureList()->GetItem(0)->GetSurfaceLevel(0, &level), D3D_OK);
        std::vector<D3DCOLOR> pixels = ReadPixels(level);
        level->Release();
        return pixels;
    }
    static D3DCOLOR At(const std::vector<D3DCOLOR>& pixels, int x, int y) { return pixels[size_t(y) * kSize + size_t(x)]; }

    IDirect3DTexture9* m_GreenTexture = nullptr;
    QmTextureList m_Green;
    QmxTextureState m_GreenState;
    std::vector<std::unique_ptr<testsupport::EssenceScene>> m_Scenes;
    std::unique_ptr<QdtRoot> m_Top;
};

TEST_F(RenderTextureGlTest, TheSubtreeLandsInTheTextureAndTheScreenComesBackAfterIt) {
    if (IsSkipped()) return;
    QdtRenderTexture* node = MakeNode(kSize, kSize);
    ASSERT_FALSE(node->IsFailed());
    EXPECT_STREQ(node->GetName(), "Render Texture");
    EXPECT_EQ(node->IsEnvironmentNode(), 1);
    auto* child = new RtQuadNode(node, &m_Green, &m_GreenState);
    ClearScreen();
    Frame();
    const std::vector<D3DCOLOR> texture = TexturePixels(node);
    EXPECT_EQ(At(texture, 10, 10), kRtGreen) << "the child drew into the texture";
    EXPECT_EQ(At(texture, 50, 50), kRtOpaqueBlack) << "the rest is the opaque black clear";
    EXPECT_EQ(At(ReadBackBuffer(), 10, 10), kRtBlue) << "nothing reached the screen";

    // The screen is the target again: a quad drawn now lands there.
    child->Draw(nullptr, nullptr, 1);
    EXPECT_EQ(At(ReadBackBuffer(), 10, 10) | 0xFF000000u, kRtGreen);

    // Without children the texture is still cleared every frame.
    delete child;
    Frame();
    for (D3DCOLOR p : TexturePixels(node)) ASSERT_EQ(p, kRtOpaqueBlack);
}

TEST_F(RenderTextureGlTest, OtherNodesDrawWithTheTextureThroughItsIdAsAKindTwoState) {
    if (IsSkipped()) return;
    QdtRenderTexture* node = MakeNode(kSize, kSize);
    new RtQuadNode(node, &m_Green, &m_GreenState);
    Frame();
    QmxTextureState external;
    external.m_Values[QMX_TS_SOURCE] = 2;
    external.m_Values[QMX_TS_EXTERNAL_ID] = kRtTargetId;
    external.m_Values[QMX_TS_MIN_FILTER] = external.m_Values[QMX_TS_MAG_FILTER] = 0;
    QmTextureList empty;
    QmxPrimitive reader(2, 6, 1, QMX_KIND_TRIANGLE_LIST, QMX_DRAW_SCREEN);
    reader.SetTexture(0, &empty, &external);
    QmxVertexAccessorPCT* a = reader.GetAccessorPCT();
    ASSERT_NE(a, nullptr);
    for (uint32_t i = 0; i < 6; ++i) {
        const float* c = kRtQuadCorners[i];
        a->SetVertex(i, c[0] - 0.5f, c[1] - 0.5f, -1.0f, 0xFFFFFFFFu, c[2], c[3]);
    }
    ClearScreen();
    reader.Prepare();
    reader.DrawScreen(nullptr, 0);
    const std::vector<D3DCOLOR> screen = ReadBackBuffer();
    // The reader maps the whole 64 x 64 texture onto 32 x 32 pixels: its green quarter lands in
    // the top-left 16 x 16, the black rest around it.
    EXPECT_EQ(At(screen, 4, 4) | 0xFF000000u, kRtGreen);
    EXPECT_EQ(At(screen, 24, 24) | 0xFF000000u, kRtOpaqueBlack);
    EXPECT_EQ(At(screen, 40, 40), kRtBlue);
}

TEST_F(RenderTextureGlTest, ANodeWhoseTargetCannotBeMadeFailsAndItsChildrenDrawOnScreen) {
    if (IsSkipped()) return;
    const struct {
        int32_t width, height;
    } sizes[] = {{0, 0}, {-64, 64}, {64, -1}};
    for (const auto& size : sizes) {
        m_Top.reset();
        QdtRenderTexture* node = MakeNode(size.width, size.height);
        EXPECT_TRUE(node->IsFailed()) << size.width << " x " << size.height;
        new RtQuadNode(node, &m_Green, &m_GreenState);
        ClearScreen();
        Frame();
        const std::vector<D3DCOLOR> screen = ReadBackBuffer();
        EXPECT_EQ(At(screen, 10, 10) | 0xFF000000u, kRtGreen) << size.width << " x " << size.height;
        EXPECT_EQ(At(screen, 50, 50), kRtBlue);
    }
}

}  // namespace
