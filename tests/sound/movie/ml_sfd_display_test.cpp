// The movie display: plane and RGB textures at the movie's size, the decoded bytes in them, and
// the screen quad with its pass, settings and the environment it leaves as it found it.
#include <cstring>

#include "movie_fixture.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/env/ka_qmx_env_entry.h"
#include "scenegfx/light/ka_attr.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/texture/ka_texture.h"
#include "scenegfx/texture/ka_texture_unit.h"
#include "sound/movie/ml_sfd_simple.h"
#include "datakit/movie_writer.h"
#include "support/scenegfx/draw_fixture.h"
#include "xw/texture/xw_texture.h"

namespace {

using testsupport::MakeMovie;
using testsupport::MovieRecipe;

struct Level0 {
    int32_t width = 0, height = 0, pitch = 0;
    std::vector<uint8_t> bytes;
};

Level0 ReadTexture(KaTextureSurface* surface) {
    Level0 out;
    IDirect3DTexture9* texture = xwGetRecordTexture(KaGetXwTexture(surface->GetUnit()));
    if (texture == nullptr) return out;
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    D3DLOCKED_RECT locked{};
    if (texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY) != D3D_OK) return out;
    out.width = int32_t(desc.Width);
    out.height = int32_t(desc.Height);
    out.pitch = locked.Pitch;
    const auto* p = static_cast<const uint8_t*>(locked.pBits);
    out.bytes.assign(p, p + size_t(locked.Pitch) * desc.Height);
    texture->UnlockRect(0);
    return out;
}

class MlSfdDisplayTest : public movietest::LayerServerTest {
protected:
    void TearDown() override {
        if (m_Movie != nullptr) m_Movie->Release();
        MlSfdServer_Frame();
        LayerServerTest::TearDown();
    }
    MlSfdSimple* Open(const MovieRecipe& recipe) {
        m_Bytes = MakeMovie(recipe);
        m_Movie = new MlSfdSimple(m_Bytes.data(), int32_t(m_Bytes.size()));
        return m_Movie;
    }
    static MlSfdStartParam Params(int32_t compo, int32_t format, int32_t w, int32_t h) {
        MlSfdStartParam p = movietest::PlaneParams();
        p.compositionMode = compo;
        p.bufferFormat = format;
        p.maxWidth = w;
        p.maxHeight = h;
        return p;
    }
    std::vector<uint8_t> m_Bytes;
    MlSfdSimple* m_Movie = nullptr;
};

TEST_F(MlSfdDisplayTest, PlaneTexturesTakeTheMovieSizeAndHalveForAlphaFull) {
    MovieRecipe recipe;
    MlSfdSimple* movie = Open(recipe);
    EXPECT_EQ(movie->GetTag(), MLSFD_TAG_WORK);
    movie->m_PlaneFlag = 1;
    struct Case {
        int32_t compo, w, h;
        int32_t yw, yh, uvw, uvh;
        bool alpha;
    } cases[] = {{MWD_COMPO_ALPHFULL, 640, 960, 640, 480, 320, 240, true}, {MWD_COMPO_OPAQ, 64, 32, 64, 32, 32, 16, false}};
    for (const Case& c : cases) {
        MlSfdStartParam p = Params(c.compo, MWD_BUFFMT_YCC420_PLANE, c.w, c.h);
        ASSERT_EQ(movie->Start(&p, 0), 1);
        const Level0 y = ReadTexture(movie->m_MainTexture), u = ReadTexture(movie->m_UTexture),
                     v = ReadTexture(movie->m_VTexture);
        EXPECT_EQ(y.width, c.yw);
        EXPECT_EQ(y.height, c.yh);
        EXPECT_EQ(u.width, c.uvw);
        EXPECT_EQ(u.height, c.uvh);
        EXPECT_EQ(v.width, c.uvw);
        EXPECT_EQ(v.height, c.uvh);
        EXPECT_EQ(movie->m_RgbBuffer, nullptr);
        ASSERT_EQ(movie->m_AlphaTexture != nullptr, c.alpha);
        if (c.alpha) {
            const Level0 a = ReadTexture(movie->m_AlphaTexture);
            EXPECT_EQ(a.width, c.yw);
            EXPECT_EQ(a.height, c.yh);
        }
        movie->Stop();
    }
}

TEST_F(MlSfdDisplayTest, PlanesCarryTheFixtureColoursAndTheAlphaHalf) {
    MovieRecipe recipe;
    recipe.width = 32;
    recipe.height = 32;
    recipe.frames = 2;
    recipe.colours = {{180, 90, 200}};
    recipe.splitHalves = true;
    recipe.lowerHalf = {60, 128, 128};
    MlSfdSimple* movie = Open(recipe);
    movie->m_PlaneFlag = 1;
    MlSfdStartParam p = Params(MWD_COMPO_ALPHFULL, MWD_BUFFMT_YCC420_PLANE, 32, 32);
    ASSERT_EQ(movie->Start(&p, 0), 1);
    MlSfdServer_Frame();
    ASSERT_TRUE(movie->IsReady());
    const Level0 y = ReadTexture(movie->m_MainTexture), u = ReadTexture(movie->m_UTexture),
                 v = ReadTexture(movie->m_VTexture), a = ReadTexture(movie->m_AlphaTexture);
    ASSERT_EQ(y.height, 16);
    for (int32_t row = 0; row < 16; row += 3)
        for (int32_t x = 0; x < 32; x += 5) {
            EXPECT_NEAR(y.bytes[size_t(row * y.pitch + x)], 180, 4);
            EXPECT_NEAR(a.bytes[size_t(row * a.pitch + x)], 60, 6);  // the lower half of the picture
        }
    // Chroma rows of the upper half (16 rows of luma, 8 of chroma; the codec blurs the seam).
    for (int32_t row = 0; row < 6; row += 2) {
        EXPECT_NEAR(u.bytes[size_t(row * u.pitch + 7)], 90, 4);
        EXPECT_NEAR(v.bytes[size_t(row * v.pitch + 9)], 200, 4);
    }
}

TEST_F(MlSfdDisplayTest, TheRgbPathFillsAFourBytePixelTexture) {
    MovieRecipe recipe;
    recipe.width = 32;
    recipe.height = 16;
    recipe.frames = 2;
    recipe.colours = {{81, 90, 240}};  // about pure red
    MlSfdSimple* movie = Open(recipe);
    MlSfdStartParam p = Params(MWD_COMPO_OPAQ, MWD_BUFFMT_YCC420_PLANE, 32, 16);  // no plane flag
    ASSERT_EQ(movie->Start(&p, 0), 1);
    ASSERT_NE(movie->m_RgbBuffer, nullptr);
    EXPECT_EQ(movie->m_UTexture, nullptr);
    MlSfdServer_Frame();
    const Level0 rgb = ReadTexture(movie->m_MainTexture);
    ASSERT_EQ(rgb.width, 32);
    ASSERT_GE(rgb.pitch, 128);
    for (int32_t x : {0, 15, 31}) {  // the last pixel too: rows are copied whole
        const uint8_t* px = &rgb.bytes[size_t(10 * rgb.pitch + x * 4)];
        EXPECT_LT(px[0], 40) << x;   // blue
        EXPECT_LT(px[1], 40) << x;   // green
        EXPECT_GT(px[2], 215) << x;  // red
        EXPECT_EQ(px[3], 255) << x;
    }
}

TEST_F(MlSfdDisplayTest, TheQuadDrawsOnlyOnceReadyInItsPassAndRestoresTheEnvironment) {
    MovieRecipe recipe;
    recipe.width = 32;
    recipe.height = 16;
    MlSfdSimple* movie = Open(recipe);
    EXPECT_EQ(movie->GetVertexColor(4), -1);
    movie->SetVertexColor(0x11223344u, 4);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(uint32_t(movie->GetVertexColor(i)), 0xFFFFFFFFu);
    EXPECT_EQ(movie->GetFilter(), 1);
    EXPECT_EQ(movie->GetSortGroup(), 127);
    EXPECT_EQ(movie->GetBlendMode(), 3);
    const float pos[4] = {10.0f, 20.0f, -1.0f, 0.0f};
    movie->SetPos(pos);
    movie->SetWidth(200.0f);
    movie->SetHeight(100.0f);
    movie->SetSortGroup(0xFFFF);
    KaEnv* other = new KaEnv(4);
    movie->SetEnv(other);

    MlSfdStartParam p = Params(MWD_COMPO_OPAQ, MWD_BUFFMT_YCC420_PLANE, 32, 16);
    ASSERT_EQ(movie->Start(&p, 0), 1);
    movie->Draw();  // no frame yet
    EXPECT_EQ(other->GetEntryCount(), 0);
    MlSfdServer_Frame();
    ASSERT_TRUE(movie->IsReady());

    struct Case {
        uint32_t corner1;
        int32_t compo;
        int32_t pass;
    } cases[] = {{0xFFFFFFFFu, MWD_COMPO_OPAQ, 1}, {0xFEFFFFFFu, MWD_COMPO_OPAQ, 2}};
    for (const Case& c : cases) {
        other->ResetFrame();
        movie->SetVertexColor(c.corner1, 1);
        const KaAttr before = *m_Env->GetAttr();
        movie->Draw();
        EXPECT_EQ(KaGetCurrentEnv(), m_Env);
        EXPECT_EQ(m_Env->GetEntryCount(), 0);
        ASSERT_EQ(other->GetEntryCount(), 1);
        EXPECT_EQ(other->GetAttr()->flags0, KaEnv(4).GetAttr()->flags0);  // popped
        EXPECT_EQ(std::memcmp(&before, m_Env->GetAttr(), sizeof before), 0);
        for (int32_t pass : {1, 2}) {
            m_Draws.clear();
            KaQmxEnvEntry* entry = other->GetEntry(0);
            KaMatrixIdentity(entry->GetViewMatrix());
            KaSetDrawingEnv(other);
            entry->GetCallback()(entry, other, pass);
            KaSetDrawingEnv(nullptr);
            EXPECT_EQ(m_Draws.size(), pass == c.pass ? 1u : 0u) << std::hex << c.corner1 << " pass " << pass;
        }
    }
    movie->Release();
    MlSfdServer_Frame();
    m_Movie = nullptr;
    delete other;
    KaSetCurrentEnv(m_Env);
}

}  // namespace
