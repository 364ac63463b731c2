// The movie-to-texture player: opening with the header's or the default size, duration and
// time, volume mapping, play, loop, pause, end and error states, and the frames in its texture.
#include "sound/movie/movie_texture_player.h"

#include <memory>

#include "movie_fixture.h"
#include "scenegfx/texture/ka_texture.h"
#include "scenegfx/texture/ka_texture_unit.h"
#include "datakit/movie_writer.h"
#include "support/platform/win32/temp_dir.h"
#include "support/scenegfx/draw_fixture.h"
#include "xw/texture/xw_texture.h"

namespace {

using testsupport::MakeMovie;
using testsupport::MovieRecipe;

// Movies are written to a temporary directory and opened by path as real files, while the
// inherited fixture supplies the drawing device and the movie server.
class MovieTexturePlayerTest : public movietest::LayerServerTest {
protected:
    // Checks with EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
    // A failed write then shows again when the path is opened.
    std::string Write(const char* name, const MovieRecipe& recipe) {
        const std::string path = m_Dir.Path() + "/" + name;
        EXPECT_TRUE(testsupport::WriteMovieFile(path, MakeMovie(recipe)));
        return path;
    }
    // One step is a server frame followed by the player's Update(), in that order, so the player
    // looks at the decoder after the server has served it.
    static void Frame(MovieTexturePlayer& player, int n = 1) {
        for (int i = 0; i < n; ++i) {
            MlSfdServer_Frame();
            player.Update();
        }
    }
    // Returns the four bytes of one pixel and fills desc on the way, and some callers want only
    // the latter. A8R8G8B8 lies in memory as blue, green, red, alpha, so index 2 is red and index
    // 1 is green. Rows are stepped by the locked pitch, which may be wider than width * 4.
    static std::vector<uint8_t> Pixel(KaTextureSurface* surface, int32_t x, int32_t y, D3DSURFACE_DESC* desc) {
        IDirect3DTexture9* texture = xwGetRecordTexture(KaGetXwTexture(surface->GetUnit()));
        texture->GetLevelDesc(0, desc);
        D3DLOCKED_RECT locked{};
        texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY);
        const auto* p = static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4;
        std::vector<uint8_t> out(p, p + 4);
        texture->UnlockRect(0);
        return out;
    }
    testsupport::TempDir m_Dir;
};

MovieRecipe PlayerRecipe(int32_t frames = 3) {
    MovieRecipe recipe;
    recipe.width = 32;
    recipe.height = 16;
    recipe.frames = frames;
    // Each triple is luma, blue difference, red difference. Two clearly different colours let a
    // test tell from one pixel which picture is in the texture.
    recipe.colours = {{81, 90, 240}, {145, 54, 34}};  // about red, then about green
    return recipe;
}

TEST_F(MovieTexturePlayerTest, OpenTakesTheHeaderOrTheDefaultSize) {
    MovieTexturePlayer player;
    EXPECT_EQ(player.GetState(), MOVIE_TEXTURE_IDLE);
    EXPECT_EQ(player.GetDuration(), -1.0f);
    EXPECT_FALSE(player.Play(0));  // nothing open
    // A failed open leaves the player as it was before: idle and without a decoder.
    EXPECT_FALSE(player.Open((m_Dir.Path() + "/missing.sfd").c_str(), nullptr));
    EXPECT_EQ(player.GetState(), MOVIE_TEXTURE_IDLE);
    EXPECT_EQ(player.GetDecoder(), nullptr);

    ASSERT_TRUE(player.Open(Write("Movie.sfd", PlayerRecipe(45)).c_str(), nullptr));
    EXPECT_EQ(player.GetState(), MOVIE_TEXTURE_OPENED);
    // 45 pictures at 30 per second last 1.5 seconds, and the duration is in milliseconds.
    EXPECT_FLOAT_EQ(player.GetDuration(), 1500.0f);
    EXPECT_EQ(player.GetCreateParams().max_width, 32);
    D3DSURFACE_DESC desc{};
    Pixel(player.GetTexture(), 0, 0, &desc);
    EXPECT_EQ(desc.Width, 32u);
    EXPECT_EQ(desc.Height, 16u);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(desc.Usage & D3DUSAGE_DYNAMIC, D3DUSAGE_DYNAMIC);

    MovieRecipe unsized = PlayerRecipe();
    unsized.leadPadding = 20480;  // the header read meets no picture
    // Opens over the movie that is still open, with no Close() between. With no size in the header
    // and none from the caller, the 1920 x 1080 default is used.
    ASSERT_TRUE(player.Open(Write("unsized.sfd", unsized).c_str(), nullptr));
    EXPECT_EQ(player.GetCreateParams().max_width, 1920);
    EXPECT_EQ(player.GetCreateParams().max_height, 1080);
    Pixel(player.GetTexture(), 0, 0, &desc);
    EXPECT_EQ(desc.Width, 1920u);
    EXPECT_EQ(desc.Height, 1080u);

    // The file again has no readable size, so the 64 pixels of width can only come from these
    // parameters. The ftype reads back as 5, a value that is not among those passed in.
    const MovieTexturePlayer::CreateParams params{3, 64, 48};
    ASSERT_TRUE(player.Open(Write("given.sfd", unsized).c_str(), &params));
    EXPECT_EQ(player.GetCreateParams().ftype, 5);
    Pixel(player.GetTexture(), 0, 0, &desc);
    EXPECT_EQ(desc.Width, 64u);
    player.Close();
    EXPECT_EQ(player.GetTexture(), nullptr);
    EXPECT_EQ(player.GetState(), MOVIE_TEXTURE_IDLE);
}

TEST_F(MovieTexturePlayerTest, VolumeMapsToTenthsOfADecibel) {
    MovieTexturePlayer player;
    ASSERT_TRUE(player.Open(Write("v.sfd", PlayerRecipe()).c_str(), nullptr));
    struct Case {
        float asked, volume;
        int32_t decoder;
    } cases[] = {{0.5f, 0.5f, -60}, {0.0f, 0.0f, -960}, {2.0f, 1.0f, 0}, {-1.0f, 0.0f, -960},
                 {0.001f, 0.001f, -600}, {0.0000001f, 0.0000001f, -960}, {1.0f, 1.0f, 0}};
    for (const Case& c : cases) {
        // The player's own value and the one read back from the decoder are both compared, so a
        // volume that was stored but not passed on would fail.
        player.SetVolume(c.asked);
        EXPECT_FLOAT_EQ(player.GetVolume(), c.volume) << c.asked;
        EXPECT_EQ(player.GetDecoderVolume(), c.decoder) << c.asked;
        EXPECT_EQ(mwPlyGetOutVol(player.GetDecoder()), c.decoder) << c.asked;
    }
}

TEST_F(MovieTexturePlayerTest, PlaysFramesIntoTheTextureAndEnds) {
    MovieTexturePlayer player;
    ASSERT_TRUE(player.Open(Write("p.sfd", PlayerRecipe(4)).c_str(), nullptr));
    ASSERT_TRUE(player.Play(0));
    EXPECT_EQ(player.GetState(), MOVIE_TEXTURE_PLAYING);
    Frame(player);
    D3DSURFACE_DESC desc{};
    // The far corner of the 32 x 16 picture, so a frame copied only in part would show. The limits
    // 215 and 40 leave room for rounding in the colour conversion.
    std::vector<uint8_t> px = Pixel(player.GetTexture(), 31, 15, &desc);
    EXPECT_GT(px[2], 215);
    EXPECT_LT(px[1], 40);
    Frame(player, 2);  // the second picture
    px = Pixel(player.GetTexture(), 3, 4, &desc);
    EXPECT_LT(px[2], 40);
    EXPECT_GT(px[1], 215);
    // The second picture starts at 1/30 second, 33.3 ms, and the time is in whole milliseconds.
    EXPECT_FLOAT_EQ(player.GetTime(), 33.0f);

    player.Pause();
    EXPECT_EQ(player.GetState(), MOVIE_TEXTURE_PAUSED);
    player.Pause();  // only from playing
    // Five server frames would be enough to show further pictures, so an unchanged time proves
    // that the pause holds.
    Frame(player, 5);
    EXPECT_FLOAT_EQ(player.GetTime(), 33.0f);
    player.Resume();
    EXPECT_EQ(player.GetState(), MOVIE_TEXTURE_PLAYING);
    player.Resume();
    // Four pictures at 30 per second take eight server frames at 60 Hz, so ten frames more are
    // sure to pass the end.
    Frame(player, 10);
    EXPECT_EQ(player.GetState(), MOVIE_TEXTURE_ENDED);
    EXPECT_NEAR(player.GetTime(), player.GetDuration(), 1.0f);
    // The end time may fall short of the duration by rounding but must not go beyond it.
    EXPECT_LE(player.GetTime(), player.GetDuration());
    player.Stop();
    EXPECT_EQ(player.GetState(), MOVIE_TEXTURE_STOPPED);
    ASSERT_TRUE(player.Play(0));  // again from the start
    Frame(player);
    EXPECT_EQ(player.GetState(), MOVIE_TEXTURE_PLAYING);
}

// Whether a movie moves on in some texture: only while one of the living players plays.
TEST_F(MovieTexturePlayerTest, AnyPlayingAsksEveryLivingPlayer) {
    EXPECT_FALSE(MovieTexture_AnyPlaying());
    // Never opened, yet it lives through the whole test: an idle player must not turn the answer
    // to true.
    MovieTexturePlayer idle;
    auto playing = std::make_unique<MovieTexturePlayer>();
    ASSERT_TRUE(playing->Open(Write("a.sfd", PlayerRecipe(4)).c_str(), nullptr));
    EXPECT_FALSE(MovieTexture_AnyPlaying()) << "opened";
    ASSERT_TRUE(playing->Play(0));
    EXPECT_TRUE(MovieTexture_AnyPlaying());
    playing->Pause();
    EXPECT_FALSE(MovieTexture_AnyPlaying()) << "paused";
    playing->Resume();
    EXPECT_TRUE(MovieTexture_AnyPlaying());
    Frame(*playing, 12);
    EXPECT_EQ(playing->GetState(), MOVIE_TEXTURE_ENDED);
    EXPECT_FALSE(MovieTexture_AnyPlaying()) << "ended";
    playing->Stop();
    ASSERT_TRUE(playing->Play(0));
    EXPECT_TRUE(MovieTexture_AnyPlaying());
    // The destructor has to take the player out of the set that is asked, or the next call would
    // read a deleted object.
    playing.reset();
    EXPECT_FALSE(MovieTexture_AnyPlaying()) << "deleted while playing";
}

TEST_F(MovieTexturePlayerTest, ALoopingMovieStaysInPlayAndABrokenOneFails) {
    MovieTexturePlayer player;
    ASSERT_TRUE(player.Open(Write("l.sfd", PlayerRecipe(2)).c_str(), nullptr));
    ASSERT_TRUE(player.Play(MOVIE_TEXTURE_LOOP));
    // Two pictures last four server frames, so twenty frames cross the loop point several times.
    // The state is checked after each one, so even a single frame outside playing is caught.
    for (int i = 0; i < 20; ++i) {
        Frame(player);
        EXPECT_EQ(player.GetState(), MOVIE_TEXTURE_PLAYING) << i;
    }

    std::vector<uint8_t> broken = MakeMovie(PlayerRecipe());
    // The first 64 bytes stay as they were and the rest is overwritten. Open() still succeeds on
    // such a file, and the error appears in Play(), before any server frame has run.
    for (size_t i = 64; i < broken.size(); ++i) broken[i] = 0x47;
    const std::string path = m_Dir.Path() + "/broken.sfd";
    ASSERT_TRUE(testsupport::WriteMovieFile(path, broken));
    MovieTexturePlayer bad;
    ASSERT_TRUE(bad.Open(path.c_str(), nullptr));
    ASSERT_TRUE(bad.Play(0));
    EXPECT_EQ(bad.GetState(), MOVIE_TEXTURE_ERROR);
    Frame(bad);
    EXPECT_EQ(bad.GetState(), MOVIE_TEXTURE_ERROR);
}

}  // namespace
