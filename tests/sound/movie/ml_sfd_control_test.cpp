// The movie control over the kit: playlists, the header analysis from a file, an archive entry
// and memory, starts, statuses and flags, loops and chains, channels, volume and the work
// memory it asks for.
#include <filesystem>
#include <memory>

#include "framework/cri/vo_adx.h"
#include "framework/cri/vo_afs_manager.h"
#include "framework/file/vo_file_server.h"
#include "movie_fixture.h"
#include "platform/cri_movie/mwply_internal.h"
#include "sound/movie/ml_sfd_analyze.h"
#include "datakit/afs_writer.h"
#include "datakit/movie_writer.h"
#include "support/platform/win32/temp_dir.h"

namespace {

using movietest::PlaneParams;
using movietest::RecordingControl;
using testsupport::MakeMovie;
using testsupport::MovieRecipe;

constexpr uint32_t kBusy = VO_FLAG_BUSY, kReady = VO_FLAG_READY, kFailed = VO_FLAG_FAILED;

MovieRecipe ControlRecipe(uint8_t luma = 200, int32_t frames = 3) {
    MovieRecipe recipe;
    recipe.width = 48;
    recipe.height = 32;
    recipe.frames = frames;
    recipe.colours = {{luma, 100, 150}};
    return recipe;
}

std::string MovieBytes(const std::vector<uint8_t>& v) {
    return std::string(v.begin(), v.end());
}

class MlSfdControlTest : public movietest::ServerTest {
protected:
    void SetUp() override {
        m_Saved = std::filesystem::current_path();
        std::filesystem::current_path(m_Dir.Path());
        VoFileServerCreate();
        VoFileServerAssign("sfd+", 1, "./sfd/", 1);
        VoAdxConfig config{};
        config.maxOpenFiles = 7;
        ASSERT_EQ(VoAdxInit(&config, 0, 15), 1);
        ServerTest::SetUp();
    }
    void TearDown() override {
        for (MlSfdControl* c : m_Controls) c->Release();
        Frame();
        ServerTest::TearDown();
        m_Afs.reset();
        VoAdxShutdown();
        VoFileServerDestroy();
        std::filesystem::current_path(m_Saved);
    }
    // One game frame as the pump and the frame run it.
    static void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            VoFileServerService();
            VoAdxService();
            MlSfdServer_Frame();
        }
    }
    RecordingControl* Control() {
        m_Controls.push_back(new RecordingControl());
        return static_cast<RecordingControl*>(m_Controls.back());
    }
    void WriteMovie(const char* name, const MovieRecipe& recipe) { m_Dir.Write(std::string("sfd/") + name, MovieBytes(MakeMovie(recipe))); }
    // Frames until the control is no longer busy; false when it stays busy.
    static bool Settle(MlSfdControl* c, int limit = 20) {
        for (int i = 0; i < limit && c->IsBusy(); ++i) Frame();
        return !c->IsBusy();
    }
    // Plays to the end (or the limit); the frames seen.
    static int PlayOut(MlSfdControl* c, int limit = 60) {
        int i = 0;
        for (; i < limit && (c->GetFlags() & MLSFD_FLAG_PLAYING); ++i) Frame();
        return i;
    }

    testsupport::TempDir m_Dir;
    std::filesystem::path m_Saved;
    std::vector<MlSfdControl*> m_Controls;
    std::unique_ptr<VoAfsManager> m_Afs;
    std::vector<uint8_t> m_Memory;
    std::vector<uint8_t> m_Header = std::vector<uint8_t>(MLSFD_HEADER_SIZE);
};

TEST_F(MlSfdControlTest, PlaylistRefusalsAndAnUnresolvablePath) {
    RecordingControl* c = Control();
    EXPECT_EQ(c->GetTag(), MLSFD_TAG_CONTROL);
    EXPECT_EQ(c->AddFile("sfd+", nullptr), 0);
    EXPECT_EQ(c->AddAfs(nullptr, 0), 0);
    int data = 0;
    EXPECT_EQ(c->AddMemory(nullptr, 100), 0);
    EXPECT_EQ(c->AddMemory(&data, 0), 0);
    EXPECT_EQ(c->Prepare(), 0);  // empty playlist
    MlSfdStartParam p = PlaneParams();
    EXPECT_EQ(c->Start(&p, 0), 0);
    EXPECT_FALSE(c->IsFailed());

    RecordingControl* bad = Control();
    testsupport::PrintCapture capture;
    EXPECT_EQ(bad->AddFile("nomount+", "movie.sfd"), 1);  // accepted, but the control is done
    EXPECT_TRUE(bad->IsFailed());
    EXPECT_EQ(bad->AddMemory(&data, 4), 0);
    EXPECT_EQ(bad->Prepare(), 0);
    EXPECT_EQ(bad->Start(&p, 0), 0);
    EXPECT_EQ(bad->GetWorkSize(&p), -1);
    EXPECT_EQ(c->GetWorkSize(nullptr), -1);
    EXPECT_GT(c->GetWorkSize(&p), 0);
}

TEST_F(MlSfdControlTest, TheHeaderComesFromAFileAnEntryOrMemoryAndDecidesTheStart) {
    MovieRecipe recipe = ControlRecipe();
    recipe.tones = {300.0, 600.0};
    recipe.audioRate = 32000;
    WriteMovie("Movie.SFD", recipe);
    m_Dir.Write("sfd/movies.afs", testsupport::BuildAfs({{"a.sfd", MovieBytes(MakeMovie(ControlRecipe(90)))},
                                                         {"b.sfd", MovieBytes(MakeMovie(recipe))}}));
    VoAfsPartitionRecord record{3, 2, nullptr};
    m_Afs = std::make_unique<VoAfsManager>("sfd+", "movies.afs", &record);
    ASSERT_EQ(m_Afs->LoadSynch(), 1);
    m_Memory = MakeMovie(recipe);

    RecordingControl* fromFile = Control();
    RecordingControl* fromAfs = Control();
    RecordingControl* fromMemory = Control();
    ASSERT_EQ(fromFile->AddFile("sfd+", "movie.sfd"), 1);
    ASSERT_FALSE(fromFile->IsFailed());
    ASSERT_EQ(fromAfs->AddAfs(m_Afs.get(), 1), 1);
    ASSERT_EQ(fromMemory->AddMemory(m_Memory.data(), int32_t(m_Memory.size())), 1);
    ASSERT_EQ(fromFile->Prepare(), 1);
    ASSERT_EQ(fromAfs->PrepareWithBuffer(m_Header.data()), 1);
    ASSERT_EQ(fromMemory->Prepare(), 1);
    EXPECT_EQ(fromFile->Prepare(), 0);  // prepared once only

    MlSfdStartParam p = PlaneParams();
    EXPECT_TRUE(fromFile->IsBusy());
    EXPECT_EQ(fromFile->GetAnalyzer()->GetResult(), nullptr);  // no result before it is done
    EXPECT_EQ(fromFile->Start(&p, 0), 0);                      // refused while busy
    for (RecordingControl* c : {fromFile, fromAfs, fromMemory}) {
        ASSERT_TRUE(Settle(c));
        const MwsfdHdrInf* r = c->GetAnalyzer()->GetResult();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->playable, 1);
        EXPECT_EQ(r->width, 48);
        EXPECT_EQ(r->height, 32);
        EXPECT_EQ(r->fps, 30000);
        EXPECT_EQ(r->frmnum, 3);
        EXPECT_EQ(r->a_sfreq, 32000);
        EXPECT_EQ(r->a_nch, 2);
        EXPECT_EQ(r->num_astm, 2);
        ASSERT_EQ(c->Start(&p, 0), 1);
        // Type and size come from the header, not from the start parameters.
        EXPECT_EQ(c->GetPlayerParams().ftype, 1);
        EXPECT_EQ(c->GetPlayerParams().max_width, 48);
        EXPECT_EQ(c->GetPlayerParams().max_height, 32);
        EXPECT_EQ(c->GetPlayerParams().compo_mode, 17);
        EXPECT_EQ(c->GetPlayerParams().nfrm_pool_wk, 5);
    }
    Frame(4);
    for (RecordingControl* c : {fromFile, fromAfs, fromMemory}) {
        ASSERT_FALSE(c->frames.empty());
        EXPECT_NEAR(c->lumas[0], 200, 4);
    }
}

TEST_F(MlSfdControlTest, AFailedReadStartsOverUntilTheFileCanBeRead) {
    RecordingControl* c = Control();
    ASSERT_EQ(c->AddFile("sfd+", "late.sfd"), 1);
    testsupport::PrintCapture capture;
    ASSERT_EQ(c->Prepare(), 1);
    EXPECT_FALSE(Settle(c, 6));
    EXPECT_FALSE(c->IsFailed());
    WriteMovie("late.sfd", ControlRecipe());
    ASSERT_TRUE(Settle(c));
    ASSERT_NE(c->GetAnalyzer()->GetResult(), nullptr);
    EXPECT_EQ(c->GetAnalyzer()->GetResult()->playable, 1);
}

TEST_F(MlSfdControlTest, ABadHeaderIsNotPlayableAndItsStartFailsCleanly) {
    MovieRecipe padded = ControlRecipe();
    padded.leadPadding = MLSFD_HEADER_SIZE;  // nothing but padding where the header is read
    std::vector<uint8_t> truncated = MakeMovie(ControlRecipe());
    truncated.resize(MLSFD_HEADER_SIZE);
    for (size_t i = 40; i < truncated.size(); ++i) truncated[i] = 0;
    std::vector<uint8_t> bad = MakeMovie(padded);
    bad.resize(MLSFD_HEADER_SIZE + 4096);  // and cut short behind it
    for (const std::vector<uint8_t>* movie : std::vector<const std::vector<uint8_t>*>{&bad, &truncated}) {
        RecordingControl* c = Control();
        c->createResult = 1;
        ASSERT_EQ(c->AddMemory(movie->data(), int32_t(movie->size())), 1);
        ASSERT_EQ(c->Prepare(), 1);
        ASSERT_TRUE(Settle(c));
        ASSERT_NE(c->GetAnalyzer()->GetResult(), nullptr);
        EXPECT_EQ(c->GetAnalyzer()->GetResult()->playable, 0);
        MlSfdStartParam p = PlaneParams();
        c->Start(&p, 0);
        Frame(3);
        EXPECT_TRUE(c->IsFailed());
        EXPECT_TRUE(c->frames.empty());
        EXPECT_EQ(c->liveBlocks, 1);  // the work block stays until teardown
    }
}

TEST_F(MlSfdControlTest, StatusesBecomeFlagsAndTheFirstFrameMakesItReady) {
    m_Memory = MakeMovie(ControlRecipe(150, 3));
    RecordingControl* c = Control();
    ASSERT_EQ(c->AddMemory(m_Memory.data(), int32_t(m_Memory.size())), 1);
    MlSfdStartParam p = PlaneParams();
    p.maxWidth = 48;
    p.maxHeight = 32;
    ASSERT_EQ(c->Start(&p, 0), 1);  // without an analysis the parameters give the size
    EXPECT_EQ(c->GetPlayerParams().max_width, 48);
    EXPECT_EQ(c->creates, 1);
    EXPECT_EQ(c->GetFlags() & (kBusy | MLSFD_FLAG_PLAYING | kReady), kBusy | MLSFD_FLAG_PLAYING);
    EXPECT_EQ(c->Start(&p, 0), 0);  // refused while playing
    Frame();
    EXPECT_EQ(c->frames, (std::vector<int32_t>{0}));
    EXPECT_EQ(c->GetFlags() & (kBusy | kReady), kReady);
    // The end shows once the last picture has had its two frames.
    EXPECT_EQ(PlayOut(c), 6);
    EXPECT_EQ(c->frames, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(c->GetFlags() & (MLSFD_FLAG_PLAYING | MLSFD_FLAG_ENDED | kReady), MLSFD_FLAG_ENDED | kReady);

    // A restart rebuilds the frame resources and the player; Stop keeps ready.
    const int releasesBefore = c->releases;
    ASSERT_EQ(c->Start(&p, 0), 1);
    EXPECT_EQ(c->releases, releasesBefore + 1);
    EXPECT_EQ(c->creates, 2);
    EXPECT_FALSE(c->GetFlags() & (kReady | MLSFD_FLAG_ENDED));
    Frame(2);
    c->Stop();
    EXPECT_EQ(c->GetFlags() & (kBusy | MLSFD_FLAG_PLAYING | MLSFD_FLAG_ENDED | kReady), kReady);
    EXPECT_EQ(mwPlyGetStat(c->GetPlayer()), MWE_PLY_STAT_STOP);

    // A stream that cannot be decoded fails the control.
    std::vector<uint8_t> broken = m_Memory;
    for (size_t i = 64; i < broken.size(); ++i) broken[i] = 0;
    RecordingControl* d = Control();
    ASSERT_EQ(d->AddMemory(broken.data(), int32_t(broken.size())), 1);
    ASSERT_EQ(d->Start(&p, 0), 1);
    Frame(2);
    EXPECT_TRUE(d->GetFlags() & kFailed);
    Frame(1);
    d->Release();
    Frame(1);
    m_Controls.pop_back();
}

TEST_F(MlSfdControlTest, SingleAndChainedStartsLoopUntilReleased) {
    WriteMovie("one.sfd", ControlRecipe(200, 2));
    WriteMovie("two.sfd", ControlRecipe(60, 2));
    MlSfdStartParam p = PlaneParams();
    p.maxWidth = 48;
    p.maxHeight = 32;

    RecordingControl* single = Control();
    ASSERT_EQ(single->AddFile("sfd+", "one.sfd"), 1);
    ASSERT_EQ(single->Start(&p, 1), 1);
    EXPECT_TRUE(single->GetFlags() & MLSFD_FLAG_LOOP);
    Frame(16);
    EXPECT_TRUE(single->GetFlags() & MLSFD_FLAG_PLAYING);
    EXPECT_EQ(single->frames.size(), 8u);
    single->ReleaseLoop();
    EXPECT_FALSE(single->GetFlags() & MLSFD_FLAG_LOOP);
    EXPECT_LE(PlayOut(single), 5);
    EXPECT_TRUE(single->GetFlags() & MLSFD_FLAG_ENDED);

    RecordingControl* chain = Control();
    ASSERT_EQ(chain->AddFile("sfd+", "one.sfd"), 1);
    ASSERT_EQ(chain->AddFile("sfd+", "two.sfd"), 1);
    ASSERT_EQ(chain->Start(&p, 1), 1);
    Frame(16);
    ASSERT_EQ(chain->lumas.size(), 8u);
    for (size_t i = 0; i < chain->lumas.size(); ++i)
        EXPECT_NEAR(chain->lumas[i], (i / 2) % 2 == 0 ? 200 : 60, 4) << i;
    chain->ReleaseLoop();
    EXPECT_LE(PlayOut(chain), 9);
    EXPECT_TRUE(chain->GetFlags() & MLSFD_FLAG_ENDED);

    RecordingControl* once = Control();
    ASSERT_EQ(once->AddFile("sfd+", "one.sfd"), 1);
    ASSERT_EQ(once->AddFile("sfd+", "two.sfd"), 1);
    ASSERT_EQ(once->Start(&p, 0), 1);
    EXPECT_EQ(PlayOut(once), 9);
    EXPECT_EQ(once->lumas.size(), 4u);
}

TEST_F(MlSfdControlTest, ChannelsVolumeAndLuminanceKeyFollowTheirRules) {
    MovieRecipe recipe = ControlRecipe(120, 6);
    recipe.tones = {300.0, 600.0};
    m_Memory = MakeMovie(recipe);
    RecordingControl* c = Control();
    ASSERT_EQ(c->AddMemory(m_Memory.data(), int32_t(m_Memory.size())), 1);
    EXPECT_EQ(c->SetAudioChannel(2), 1);  // nothing to check against yet: stored
    EXPECT_EQ(c->GetAudioChannel(), 2);
    EXPECT_EQ(c->SetAudioChannel(0), 1);
    c->SetVolume(-100);  // no player: nothing
    EXPECT_EQ(c->GetVolume(), 0);
    EXPECT_EQ(c->IsPaused(), 0);
    MlSfdStartParam p = PlaneParams();
    ASSERT_EQ(c->Start(&p, 0), 1);
    EXPECT_EQ(c->SetAudioChannel(1), 1);  // before the first frame: accepted
    Frame();
    ASSERT_TRUE(c->IsReady());
    EXPECT_EQ(c->SetAudioChannel(2), 0);  // past the two tracks
    EXPECT_EQ(c->GetAudioChannel(), 1);
    EXPECT_EQ(c->SetAudioChannel(1), 1);  // the current value
    EXPECT_EQ(c->SetVideoChannel(1), 0);
    EXPECT_EQ(c->SetVideoChannel(0), 1);
    struct {
        int32_t asked, sent;
    } volumes[] = {{5, 0}, {-2000, -960}, {-300, -300}, {0, 0}};
    for (const auto& v : volumes) {
        c->SetVolume(v.asked);
        EXPECT_EQ(c->GetVolume(), v.sent) << v.asked;
    }
    c->Pause(1);
    EXPECT_EQ(c->IsPaused(), 1);
    c->Pause(0);
    c->SetLumiKey(-5, 300, 7);  // only for luminance-keyed movies
    EXPECT_EQ(c->GetPlayer()->lumiKey, 0);

    RecordingControl* ahx = Control();
    ASSERT_EQ(ahx->AddMemory(m_Memory.data(), int32_t(m_Memory.size())), 1);
    p.soundType = MLSFD_SOUND_AHX;
    p.compositionMode = MWD_COMPO_ALPHLUMI;
    ASSERT_EQ(ahx->Start(&p, 0), 1);
    EXPECT_TRUE(ahx->GetFlags() & MLSFD_FLAG_AHX);
    EXPECT_EQ(ahx->sizes.size(), 2u);  // the player's work and the decoder's
    EXPECT_EQ(ahx->SetAudioChannel(1), 0);
    ahx->SetLumiKey(-5, 300, 7);
    EXPECT_EQ(ahx->GetPlayer()->lumiIn, 0);
    EXPECT_EQ(ahx->GetPlayer()->lumiOut, 255);
    EXPECT_EQ(ahx->GetPlayer()->lumiKey, 7);
    PlayOut(ahx);
    EXPECT_FALSE(ahx->GetFlags() & MLSFD_FLAG_AHX);  // detached at the end
}

TEST_F(MlSfdControlTest, WorkBeyondTheSourcesComesThroughTheKitsCallbacks) {
    m_Memory = MakeMovie(ControlRecipe());
    RecordingControl* c = Control();
    c->kitAllocator = 1;
    ASSERT_EQ(c->AddMemory(m_Memory.data(), int32_t(m_Memory.size())), 1);
    MlSfdStartParam p = PlaneParams();
    ASSERT_EQ(c->Start(&p, 0), 1);
    ASSERT_EQ(c->sizes.size(), 1u);
    EXPECT_EQ(c->sizes[0], c->GetWorkSize(&p));
    EXPECT_EQ(c->GetPlayerParams().work, nullptr);
    EXPECT_EQ(c->liveBlocks, 1);
    Frame(2);
    ASSERT_EQ(c->Start(&p, 0), 0);  // still playing
    c->Stop();
    ASSERT_EQ(c->Start(&p, 0), 1);  // the old player and its work go first
    EXPECT_EQ(c->liveBlocks, 1);
    c->Release();
    Frame();
    m_Controls.clear();
}

}  // namespace
