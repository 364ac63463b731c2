// The movie display: plane and RGB textures at the movie's size, the decoded bytes in them, and
// the screen quad with its pass, settings and the environment it leaves as it found it.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "movie_fixture.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/font/ka_debug_text.h"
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

// A 30 Hz movie on the 60 Hz server has a new picture every other frame: between pictures the
// current frame stays the last picture's, so its number and the file's frame count never read 0
// (the movie player would take a 0 count for the movie's end).
TEST_F(MlSfdDisplayTest, TheCurrentFrameHoldsTheLastPictureBetweenPictures) {
    MovieRecipe recipe;
    recipe.width = 32;
    recipe.height = 16;
    recipe.frames = 8;
    MlSfdSimple* movie = Open(recipe);
    movie->m_PlaneFlag = 1;
    MlSfdStartParam p = Params(MWD_COMPO_OPAQ, MWD_BUFFMT_YCC420_PLANE, 32, 16);
    ASSERT_EQ(movie->Start(&p, 0), 1);
    int32_t lastNumber = -1;
    for (int32_t frame = 0; frame < 12; ++frame) {
        MlSfdServer_Frame();
        const MwsfdFrmObj& f = movie->GetCurrentFrame();
        if (lastNumber < 0 && f.bufadr == nullptr) continue;
        ASSERT_EQ(f.nfrm_per_file, 8) << "server frame " << frame;
        EXPECT_GE(f.fno, lastNumber) << "server frame " << frame;
        lastNumber = f.fno;
    }
    EXPECT_GE(lastNumber, 4) << "the pictures came on";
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

struct StatusLine {
    int32_t x, y;
    std::string text;
};
std::vector<StatusLine> g_StatusLines;

void CollectStatusLine(int32_t x, int32_t y, const char* text) {
    g_StatusLines.push_back({x, y, text});
}

// Each block in its order, every line lineHeight below the last, the text state left as found.
void ExpectBlock(const std::vector<std::string>& want, int32_t x, int32_t y, int32_t lineHeight, const char* what) {
    ASSERT_EQ(g_StatusLines.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(g_StatusLines[i].text, want[i]) << what << " line " << i;
        EXPECT_EQ(g_StatusLines[i].x, x) << what << " line " << i;
        EXPECT_EQ(g_StatusLines[i].y, y + int32_t(i) * lineHeight) << what << " line " << i;
    }
}

TEST_F(MlSfdDisplayTest, StatusBlocksListTheirLinesInOrder) {
    MovieRecipe recipe;
    recipe.width = 32;
    recipe.height = 16;
    recipe.frames = 3;
    MlSfdSimple* movie = Open(recipe);
    KaDebugTextSetObserver(CollectStatusLine);
    const int32_t width = KaDebugTextGetCharWidth(), depth = KaDebugTextStackDepth();

    g_StatusLines.clear();
    movie->DrawStatus(10, 20, 18, 12);
    ExpectBlock({"STAT      NO PLAYER", "VOLUME    0", "PAN  L    0", "PAN  R    0", "SYNC      VSYNC",
                 "FRM SYNC  ON", "PAUSE     OFF", "POOL      0", "DROP FRM  0", "DEC  SKIP 0", "DISP SKIP 0",
                 "COMPO     AUTO"},
                10, 20, 18, "before the start");

    MlSfdStartParam p = Params(MWD_COMPO_ALPHLUMI, MWD_BUFFMT_YCC420_PLANE, 32, 16);
    ASSERT_EQ(movie->Start(&p, 0), 1);
    movie->SetVolume(-120);
    movie->SetLumiKey(300, -4, 7);
    // A 30 Hz movie on a 60 Hz server holds a new frame every other server frame.
    for (int i = 0; i < 6 && movie->GetCurrentFrame().bufadr == nullptr; ++i) MlSfdServer_Frame();
    ASSERT_NE(movie->GetCurrentFrame().bufadr, nullptr);
    ASSERT_EQ(mwPlyGetStat(movie->GetPlayer()), MWE_PLY_STAT_PLAYING);
    movie->Pause(1);
    const std::string total = "TOTAL FRM " + std::to_string(mwPlyGetTotalFrmNum(movie->GetPlayer()));
    g_StatusLines.clear();
    movie->DrawStatus(100, 50, 20, 16);
    ExpectBlock({"STAT      PLAYING", "VOLUME    -120", "PAN  L    0", "PAN  R    0", "SYNC      VSYNC",
                 "FRM SYNC  ON", "PAUSE     ON", "POOL      5", "DROP FRM  0", "DEC  SKIP 0", "DISP SKIP 0",
                 "AUDIO CH  0", "VIDEO CH  0", total, "COMPO     ALPHA LUMI", "LUMI KEY  255/0/7"},
                100, 50, 20, "playing");
    EXPECT_EQ(KaDebugTextGetCharWidth(), width) << "the character size is put back";
    EXPECT_EQ(KaDebugTextStackDepth(), depth);

    // Pictures the player decodes while nobody takes them are dropped, and the block says so.
    movie->Pause(0);
    for (int i = 0; i < 4; ++i) mwPlyExecStep();
    const int32_t skipped = mwPlyGetNumSkippedFrm(movie->GetPlayer());
    EXPECT_GT(skipped, 0);
    g_StatusLines.clear();
    movie->DrawStatus(0, 0, 10, 8);
    ASSERT_GT(g_StatusLines.size(), 10u);
    EXPECT_EQ(g_StatusLines[8].text, "DROP FRM  " + std::to_string(skipped));
    EXPECT_EQ(g_StatusLines[9].text, "DEC  SKIP 0");
    EXPECT_EQ(g_StatusLines[10].text, "DISP SKIP " + std::to_string(skipped));
    movie->Pause(1);

    const MwsfdFrmObj& f = movie->GetCurrentFrame();
    char address[32];
    std::snprintf(address, sizeof address, "BUFADR        %p", static_cast<const void*>(f.bufadr));
    g_StatusLines.clear();
    movie->DrawFrameStatus(0, 0, 10, 8);
    ExpectBlock({address, "WIDTH         32", "HEIGHT        16", "FRM NO        " + std::to_string(f.fno),
                 "CONCAT CNT    " + std::to_string(f.concat_cnt), "FRM PER FILE  " + std::to_string(f.nfrm_per_file),
                 "TIME          " + std::to_string(f.time),
                 "FRM TYPE      YCC420 PLANE"},
                0, 0, 10, "frame record");

    movie->SetWidth(64.0f);
    movie->SetHeight(32.5f);
    const float pos[4] = {12.0f, -3.25f, -10.0f, 0.0f};
    movie->SetPos(pos);
    movie->SetColor(0x80FFFFFFu);
    movie->SetVertexColor(0xFF102030u, 3);
    movie->SetFilter(0);
    movie->SetSortGroup(9);
    movie->SetBlendMode(2);
    g_StatusLines.clear();
    movie->DrawDisplayStatus(5, 6, 7, 8);
    ExpectBlock({"W/H  64.000/32.500", "POS  12.000/-3.250", "Z    -10.000", "COL  0x80FFFFFF/0x80FFFFFF",
                 "     0x80FFFFFF/0xFF102030", "FILTER     0", "SORT GRP   9", "BLEND MODE 2"},
                5, 6, 7, "display");
    KaDebugTextSetObserver(nullptr);
}

}  // namespace
