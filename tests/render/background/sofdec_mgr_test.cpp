// The movie compositor over a fake player: slot states, fades, pause, the playing rules, the
// language and volume rules, the letterbox quads and what is queued into channel 68.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "cabinet/sysdata/sys_data.h"
#include "framework/task/ml_task.h"
#include "framework/task/ml_task_system.h"
#include "render/background/sofdec_mgr.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/env/ka_qmx_env_entry.h"
#include "scenegfx/prim/ka_prim_batch.h"
#include "support/framework/print_capture.h"
#include "support/render/fake_sofdec_player.h"
#include "support/render/recording_render.h"
#include "support/scenegfx/layer_fixture.h"

using testsupport::FakeSofdecPlayer;

namespace {

// Runs the movie manager against a fake player whose busy bit, frame state and file index the
// tests set by hand. Play opens a player through the factory, Main moves the slot from opening
// over ready to playing and advances its time and fade, and Draw queues batches into channel 68,
// where the tests read them back. The manager is a single global object living in the task tree,
// so SetUp prepares session, channels, timer and factory before a manager exists, and TearDown
// ends the tasks while channels and session are still there.
class SofdecMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Session = std::make_unique<testsupport::LayerSession>(4, 4);
        ASSERT_TRUE(m_Session->Started());
        m_Channels = std::make_unique<testsupport::RecordingRenderChannels>();
        FrameTimer_Init({0, 1, 5, 20, 5});
        // At this rate an update advances the slot's time by half a movie frame, so four updates
        // give 2.0. The fade test sets 30 to get whole frames.
        FrameTimer_SetInvariableRate(60);
        // The pause manager is global and outlives a test, so it is initialised again for the next
        // one.
        g_CPauseMgr.Init();
        SofdecPlayer_SetFactory(&FakeSofdecPlayer::Open);
        // The list of opened files is shared between tests, and several of them check its size or
        // that it is empty.
        FakeSofdecPlayer::Opened().clear();
        m_Root = new MlTask(&m_Tasks);
    }
    void TearDown() override {
        m_Tasks.KillRoots();
        FrameTimer_Term();
        // The clean-up destroys the manager, whose destructor releases the player, so it comes
        // before the factory and the channels go.
        m_Tasks.RunCleanUp();
        SofdecPlayer_SetFactory(nullptr);
        // Only the letterbox test creates system data, and its last case leaves it behind for this
        // call.
        SysData_Destroy();
        m_Channels.reset();
        m_Session.reset();
    }
    CSofdecMgr* Create() {
        testsupport::PrintCapture quiet;  // no shader sources here
        NewSofdecMgr(m_Root);
        // Returns the global manager. If one exists already, NewSofdecMgr keeps it, so a test that
        // wants a fresh one must delete the old one first.
        return SofdecMgr_Get();
    }
    // Opens movie 0 and runs it to playing with a frame ready.
    FakeSofdecPlayer* Playing(CSofdecMgr* manager, int32_t layoutMode = 0) {
        // The busy bit is cleared and the start requested before the update, so a single Main
        // takes the slot through ready to playing. The frame is made ready only afterwards, which
        // leaves the slot's time at 0 for the caller, since time moves only with a new frame.
        EXPECT_EQ(SofdecMgr_Play(0, 0, 0, layoutMode, 0), 1);
        FakeSofdecPlayer* player = FakeSofdecPlayer::Last();
        player->SetBusy(false);
        SofdecMgr_Start(0);
        manager->Main();
        player->SetFrameReady(true);
        EXPECT_EQ(manager->GetSlot().state, SOFDEC_PLAYING);
        return player;
    }
    KaEnv* Env68() const { return m_Channels->Env(kSofdecMovieChannel); }
    const KaPrimBatchHeader* Batch(int32_t i) const {
        return static_cast<const KaPrimBatchHeader*>(Env68()->GetEntry(i)->GetData());
    }

    std::unique_ptr<testsupport::LayerSession> m_Session;
    std::unique_ptr<testsupport::RecordingRenderChannels> m_Channels;
    MlTaskSystem m_Tasks;
    MlTask* m_Root = nullptr;
};

TEST_F(SofdecMgrTest, WithoutManagerEveryCallAnswersAbsent) {
    EXPECT_EQ(SofdecMgr_Play(0, 0, 0, 0, 0), 0);
    EXPECT_EQ(SofdecMgr_Start(0), 0);
    EXPECT_EQ(SofdecMgr_IsPlaying(0), 0);
    EXPECT_EQ(SofdecMgr_GetFrame(0), -1.0f);
    EXPECT_EQ(SofdecMgr_Close(0), 0);
    // The calls without a result have nothing to compare. They must return without a manager and
    // open no player, which the last check covers.
    SofdecMgr_SetFade(0, 1, 0.0f, 10.0f);
    SofdecMgr_SetVolume(0, -100);
    SofdecMgr_KillTask();
    EXPECT_TRUE(FakeSofdecPlayer::Opened().empty());
}

TEST_F(SofdecMgrTest, SlotGoesFromOpeningToReadyOnTheBusyBitToPlayingOnTheStartRequestAndBackToIdle) {
    CSofdecMgr* manager = Create();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(NewSofdecMgr(m_Root), manager) << "a second creation keeps the first";
    // The third argument, 1, arrives as the player's loop setting, checked once the slot is ready.
    ASSERT_EQ(SofdecMgr_Play(0, 7, 1, 0, 0), 1);
    ASSERT_EQ(FakeSofdecPlayer::Opened().size(), 1u);
    EXPECT_EQ(FakeSofdecPlayer::Opened()[0], "fsys+/sfd/kv2_mov_tutorial_htp.sfd");
    FakeSofdecPlayer* player = FakeSofdecPlayer::Last();
    EXPECT_EQ(player->env, Env68());
    EXPECT_EQ(player->sortGroup, 0xFFFF);
    EXPECT_EQ(manager->GetSlot().state, SOFDEC_OPENING);

    manager->Main();
    EXPECT_EQ(manager->GetSlot().state, SOFDEC_OPENING) << "still busy";
    // While the file is opening, Main must not call the player. The set-up and the start follow
    // when the busy bit clears.
    EXPECT_TRUE(player->calls.empty());
    EXPECT_EQ(SofdecMgr_IsPlaying(0), 1);

    player->SetBusy(false);
    manager->Main();
    EXPECT_EQ(manager->GetSlot().state, SOFDEC_READY);
    ASSERT_EQ(player->calls.size(), 1u);
    EXPECT_EQ(player->record.maxBitRate, 0x1E00000);
    EXPECT_EQ(player->record.compositionMode, 17);
    EXPECT_EQ(player->record.bufferFormat, 3);
    EXPECT_EQ(player->loop, 1);
    EXPECT_EQ(player->paused, 1) << "ready means started and paused";
    // A ready slot has a player but answers -1, the same as with no manager. The frame number is
    // passed on once the slot plays.
    EXPECT_EQ(SofdecMgr_GetFrame(0), -1.0f);

    manager->Main();
    EXPECT_EQ(manager->GetSlot().state, SOFDEC_READY) << "waits for the start request";
    EXPECT_EQ(SofdecMgr_Start(0), 1);
    player->frameNumber = 12;
    manager->Main();
    EXPECT_EQ(manager->GetSlot().state, SOFDEC_PLAYING);
    EXPECT_EQ(player->paused, 0);
    EXPECT_EQ(SofdecMgr_GetFrame(0), 12.0f);

    EXPECT_EQ(SofdecMgr_Close(0), 1);
    EXPECT_EQ(manager->GetSlot().state, SOFDEC_IDLE);
    EXPECT_EQ(FakeSofdecPlayer::Last(), nullptr) << "the player was released";
    EXPECT_EQ(SofdecMgr_IsPlaying(0), 0);
}

TEST_F(SofdecMgrTest, SlotsPastZeroAndMoviesPastTheTableAreRefused) {
    CSofdecMgr* manager = Create();
    // Slot 0 is the only one accepted, and movies run from 0 to 8: movie 8 opens further down,
    // while 9 is refused here and when queued.
    struct Case {
        int32_t slot, movie;
    } cases[] = {{1, 0}, {2, 3}, {-1, 0}, {0, 9}, {0, 100}, {0, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(SofdecMgr_Play(c.slot, c.movie, 0, 0, 0), 0) << c.slot << " " << c.movie;
        EXPECT_EQ(SofdecMgr_IsPlaying(c.slot), 0);
    }
    EXPECT_TRUE(FakeSofdecPlayer::Opened().empty());
    EXPECT_EQ(SofdecMgr_Start(1), 0);
    EXPECT_EQ(SofdecMgr_Close(1), 0);
    ASSERT_EQ(SofdecMgr_Play(0, 8, 0, 0, 0), 1);
    manager->QueueMovie(0, 9);
    manager->QueueMovie(0, 2);
    // The movie that Play opened counts as the first, and only movie 2 joins it because 9 is
    // refused. The player accordingly gets a single queue call.
    EXPECT_EQ(manager->GetSlot().playlistCount, 2);
    ASSERT_EQ(FakeSofdecPlayer::Last()->calls.size(), 1u);
    EXPECT_EQ(FakeSofdecPlayer::Last()->calls[0], "queue fsys+/sfd/kv2_mov_demo_02.sfd");
}

TEST_F(SofdecMgrTest, FadesStepPerUpdateAndTheShaderSeesEachAlphaOneFrameLater) {
    CSofdecMgr* manager = Create();
    FrameTimer_SetInvariableRate(30);  // time advances one movie frame per update
    Playing(manager);
    SofdecMgr_SetFade(0, 1, 0.0f, 30.0f);
    EXPECT_EQ(manager->GetSlot().alpha, 0.0f);
    float previous = manager->GetSlot().alpha;
    for (int32_t update = 1; update <= 30; ++update) {
        manager->Main();
        // The shader value is the alpha from before this update. The first update still shows 0,
        // the second shows what the first one reached.
        EXPECT_EQ(manager->GetProgram(0).pixelValues[0], previous) << "update " << update;
        previous = manager->GetSlot().alpha;
    }
    // After 30 updates of one frame each, the fade from 0 to 30 is complete within rounding, and
    // the next update makes it exactly 1.
    EXPECT_NEAR(manager->GetSlot().alpha, 1.0f, 1e-5f);
    manager->Main();
    EXPECT_EQ(manager->GetSlot().alpha, 1.0f);

    struct Case {
        int32_t mode;
        float start, end, before, after;
    } cases[] = {
        {1, 5.0f, 5.0f, 0.0f, 1.0f},  // no length: straight from start value to end value
        {2, 5.0f, 5.0f, 1.0f, 0.0f},
        {2, 5.0f, 3.0f, 1.0f, 0.0f},  // end before start
    };
    for (const Case& c : cases) {
        // The slot's time runs on between cases, so it is put back to 0 to let each case pass its
        // start value.
        manager->GetSlot().time = 0.0f;
        SofdecMgr_SetFade(0, c.mode, c.start, c.end);
        for (int32_t update = 0; update < 10; ++update) {
            // The time is read before the update, because the fade goes by the time at which the
            // update begins. With start 5, the update beginning at 4 still gives the old alpha and
            // the one beginning at 5 gives the final one.
            const float time = manager->GetSlot().time;
            manager->Main();
            const float alpha = manager->GetSlot().alpha;
            // A fade without length could divide by zero, so the alpha is checked to be finite.
            ASSERT_TRUE(std::isfinite(alpha));
            EXPECT_EQ(alpha, time < c.start ? c.before : c.after) << c.mode << " time " << time;
        }
    }
}

TEST_F(SofdecMgrTest, GamePausePausesTheMovieAndItsTime) {
    CSofdecMgr* manager = Create();
    FakeSofdecPlayer* player = Playing(manager);
    manager->Main();
    const float time = manager->GetSlot().time;
    EXPECT_GT(time, 0.0f);
    // A level above 0 pauses the player and holds the slot's time. Back at 0, a single update
    // resumes both.
    g_CPauseMgr.SetLevel(1);
    for (int i = 0; i < 3; ++i) manager->Main();
    EXPECT_EQ(player->paused, 1);
    EXPECT_EQ(manager->GetSlot().time, time);
    g_CPauseMgr.SetLevel(0);
    manager->Main();
    EXPECT_EQ(player->paused, 0);
    EXPECT_GT(manager->GetSlot().time, time);
    // The slot's flag pauses the movie on its own, with the game's pause level still at 0.
    manager->GetSlot().pause = 1;
    manager->Main();
    EXPECT_EQ(player->paused, 1) << "the slot's own pause flag";
}

TEST_F(SofdecMgrTest, IsPlayingEndsOnTheLastFilesFrameOrTimeAndOnAnyFileAfterLongOvertime) {
    CSofdecMgr* manager = Create();
    FakeSofdecPlayer* player = Playing(manager);
    player->frameCount = 100;
    // With 100 frames, the last file ends at frame 99 or at time 130, 30 past its length. An
    // earlier file ignores its last frame, as in the case with frame 99 and time 200, and ends
    // only at time 400. With two files, position 1 is the last one, so frame 99 ends it at time
    // 10.
    struct Case {
        int32_t playlistCount, position, frame;
        float time;
        int32_t playing;
    } cases[] = {
        {1, 0, 50, 50.0f, 1},   {1, 0, 99, 50.0f, 0},  {1, 0, 98, 129.9f, 1}, {1, 0, 10, 130.0f, 0},
        {2, 0, 99, 200.0f, 1},  {2, 0, 10, 399.0f, 1}, {2, 0, 10, 400.0f, 0}, {2, 1, 99, 10.0f, 0},
    };
    for (const Case& c : cases) {
        // The slot is written directly and no update runs in between, so IsPlaying has to work
        // from the current slot and player values.
        SofdecMovieSlot& slot = manager->GetSlot();
        slot.playlistCount = c.playlistCount;
        slot.playlistPosition = c.position;
        slot.time = c.time;
        player->frameNumber = c.frame;
        EXPECT_EQ(SofdecMgr_IsPlaying(0), c.playing) << c.playlistCount << " " << c.position << " " << c.frame << " "
                                                      << c.time;
    }
}

// Between the start and the first picture the player answers frame 0 of a 0-frame file: the
// movie is still starting, not at its end.
TEST_F(SofdecMgrTest, IsPlayingHoldsUntilTheFirstPictureAndEndsOnTheLastOne) {
    CSofdecMgr* manager = Create();
    FakeSofdecPlayer* player = Playing(manager);
    // With no picture, a count of 0 and frame 0, the last-frame rule alone would end the movie,
    // since 0 is already past 0 - 1.
    player->SetFrameReady(false);
    player->frameCount = 0;
    player->frameNumber = 0;
    for (int i = 0; i < 3; ++i) manager->Main();
    EXPECT_EQ(SofdecMgr_IsPlaying(0), 1) << "no picture yet";
    player->SetFrameReady(true);
    player->frameCount = 60;
    player->frameNumber = 1;
    EXPECT_EQ(SofdecMgr_IsPlaying(0), 1) << "the first pictures";
    // Frame numbers start at 0, so 59 is the last of 60.
    player->frameNumber = 59;
    EXPECT_EQ(SofdecMgr_IsPlaying(0), 0) << "the last picture";
}

TEST_F(SofdecMgrTest, MovingToTheNextPlaylistFileRestartsTheTime) {
    CSofdecMgr* manager = Create();
    FakeSofdecPlayer* player = Playing(manager);
    for (int i = 0; i < 4; ++i) manager->Main();
    EXPECT_EQ(manager->GetSlot().time, 2.0f);
    // The player reports its move to the next file through this index. The following update takes
    // it over as the playlist position and sets the time back to 0, although a frame is ready.
    player->fileIndex = 1;
    manager->Main();
    EXPECT_EQ(manager->GetSlot().playlistPosition, 1);
    EXPECT_EQ(manager->GetSlot().time, 0.0f);
    player->SetFrameReady(false);
    manager->Main();
    EXPECT_EQ(manager->GetSlot().time, 0.0f) << "time moves only with a new frame";
}

TEST(SofdecMgrRules, TwoTrackMoviesChooseTheirTrackByVoiceLanguage) {
    // Only a two-track movie with language 0 uses track 1. Other languages, the invalid -1
    // included, and single-track movies use track 0.
    struct Case {
        int32_t twoTrack, language, track;
    } cases[] = {{1, 0, 1}, {1, 1, 0}, {1, 2, 0}, {1, -1, 0}, {0, 0, 0}, {0, 1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(SofdecMgr_TrackForLanguage(c.twoTrack, c.language), c.track) << c.twoTrack << " " << c.language;
}

TEST(SofdecMgrRules, AttractVolumeByTableAndSilenceWithoutSoundManager) {
    // Settings outside 0 to 4 give 0, the same as setting 0. Without a sound manager the answer is
    // -960 whatever the setting is.
    struct Case {
        int32_t setting, withSound;
    } cases[] = {{0, 0}, {1, -60}, {2, -144}, {3, -288}, {4, -960}, {5, 0}, {-1, 0}};
    for (const Case& c : cases) {
        EXPECT_NEAR(SofdecMgr_AdvertiseVolume(c.setting, true), c.withSound, 1) << c.setting;
        EXPECT_EQ(SofdecMgr_AdvertiseVolume(c.setting, false), -960) << c.setting;
    }
}

TEST_F(SofdecMgrTest, AttractModeAppliesTheAdvertiseVolumeAtTheStart) {
    CSofdecMgr* manager = Create();
    FakeSofdecPlayer* player = Playing(manager);
    EXPECT_EQ(player->volume, -960) << "no mode controller (not a game mode) and no sound manager";
    EXPECT_EQ(player->audioChannel, 0);
    // The volume reaches the player at once, without waiting for an update.
    SofdecMgr_SetVolume(0, -100);
    EXPECT_EQ(player->volume, -100);
}

TEST_F(SofdecMgrTest, LetterboxByLayoutAndTheQuadPerLayoutMode) {
    // The margin is 60 scaled by cabinet width over 1920: 1280 gives 40 and 1024 gives 32. Mode 0
    // fills the height, mode 1 starts at the negated offset and mode 2 adds the margin, so at 1280
    // by 768 the tops are 0, 36 and 36 + 40 = 76.
    struct Case {
        uint32_t cabinetW, cabinetH;
        float offset, margin;
        float top[3];  // quad top per layout mode 0, 1, 2
    } cases[] = {
        {1024, 768, 0.0f, 1024.0f / 1920.0f * 60.0f, {0.0f, 0.0f, 1024.0f / 1920.0f * 60.0f}},
        {1280, 768, -36.0f, 40.0f, {0.0f, 36.0f, 76.0f}},
    };
    for (const Case& c : cases) {
        SysData_Destroy();
        // The cabinet size is set before the manager is created, since the manager's letterbox
        // values follow from it.
        SysData_Create(c.cabinetW, c.cabinetH);
        CSofdecMgr* manager = Create();
        ASSERT_NE(manager, nullptr);
        EXPECT_NEAR(manager->GetLetterboxOffset(), c.offset, 1e-3f) << c.cabinetW;
        EXPECT_NEAR(manager->GetLetterboxMargin(), c.margin, 1e-3f) << c.cabinetW;
        for (int32_t mode = 0; mode < 3; ++mode) {
            // Play is repeated on the same slot without a Close, and each call lays the quad out
            // anew for its mode.
            ASSERT_EQ(SofdecMgr_Play(0, 0, 0, mode, 0), 1);
            const KaPrimVertexPCT* quad = manager->GetSlot().quad;
            EXPECT_NEAR(quad[0].y, c.top[mode], 1e-3f) << c.cabinetW << " mode " << mode;
            // The bars are equal above and below. With a top of 76 in a height of 768, the bottom
            // edge lies at 692.
            EXPECT_NEAR(quad[2].y, float(c.cabinetH) - c.top[mode], 1e-3f) << c.cabinetW << " mode " << mode;
            EXPECT_EQ(quad[1].x, float(c.cabinetW));
            EXPECT_EQ(quad[0].z, -2.0f);
            EXPECT_EQ(quad[3].u, 1.0f);
            EXPECT_EQ(quad[3].v, 1.0f);
        }
        // Deleting the manager clears the global pointer. Otherwise the next case would get this
        // one back with the old cabinet size.
        delete manager;
        EXPECT_EQ(SofdecMgr_Get(), nullptr);
    }
}

TEST_F(SofdecMgrTest, BackdropOnlyWithoutFadeOrFlagWhileRequestedOrPlaying) {
    CSofdecMgr* manager = Create();
    ASSERT_EQ(SofdecMgr_Play(0, 0, 0, 0, 0), 1);
    FakeSofdecPlayer* player = FakeSofdecPlayer::Last();
    // Entries pile up in channel 68 from one Draw to the next, so each expected count is the
    // previous one plus what this Draw queued, and the newest batch has the index count - 1.
    manager->Draw();
    EXPECT_EQ(Env68()->GetEntryCount(), 0) << "opening without a start request";
    SofdecMgr_Start(0);
    manager->Draw();
    ASSERT_EQ(Env68()->GetEntryCount(), 1) << "opening with a start request: backdrop";
    EXPECT_EQ(Batch(0)->firstRun->state.program, 4);
    player->SetBusy(false);
    manager->Main();
    EXPECT_EQ(manager->GetSlot().state, SOFDEC_PLAYING) << "opened and requested: on in one update";
    manager->Draw();
    EXPECT_EQ(Env68()->GetEntryCount(), 2) << "playing, no frame yet: the backdrop alone";
    player->SetFrameReady(true);
    manager->Draw();
    ASSERT_EQ(Env68()->GetEntryCount(), 3) << "an opaque picture over the whole target hides the backdrop";
    const KaPrimRun* movie = Batch(2)->firstRun;
    // Program 21 marks the movie and 4 the backdrop, which tells the two apart in the queue.
    EXPECT_EQ(movie->state.program, 21);
    EXPECT_EQ(movie->state.translucent, 0);
    EXPECT_EQ(movie->state.stageCount, 2);
    EXPECT_EQ(movie->count, 4);

    manager->GetSlot().noBackdrop = 1;
    manager->Draw();
    ASSERT_EQ(Env68()->GetEntryCount(), 4) << "the flag suppresses the backdrop";
    // Without a backdrop the picture is drawn translucent, whereas above, with neither flag nor
    // fade, it was opaque.
    EXPECT_EQ(Batch(3)->firstRun->state.translucent, 1);
    manager->GetSlot().noBackdrop = 0;
    SofdecMgr_SetFade(0, 2, 0.0f, 10.0f);
    manager->Draw();
    ASSERT_EQ(Env68()->GetEntryCount(), 5) << "a fade suppresses the backdrop";
    EXPECT_EQ(Batch(4)->firstRun->state.translucent, 1);
    EXPECT_EQ(Batch(4)->firstRun->state.blendMode, 3);

    // Letterboxed (the quad short of the top and bottom edges), the bars are the backdrop's.
    manager->GetSlot().fadeMode = 0;
    ASSERT_EQ(SofdecMgr_Play(0, 0, 0, 2, 0), 1);
    ASSERT_GT(manager->GetSlot().quad[0].y, 0.0f) << "bars above and below the picture";
    SofdecMgr_Start(0);
    // Play opened a new player for the second movie, so the earlier pointer is out of date and the
    // player is fetched again.
    FakeSofdecPlayer::Last()->SetBusy(false);
    manager->Main();
    FakeSofdecPlayer::Last()->SetFrameReady(true);
    manager->Draw();
    // Two entries are new here, and the backdrop comes before the movie so that the picture lies
    // on top of it.
    ASSERT_EQ(Env68()->GetEntryCount(), 7) << "backdrop and movie";
    EXPECT_EQ(Batch(5)->firstRun->state.program, 4);
    EXPECT_EQ(Batch(6)->firstRun->state.program, 21);
}

TEST_F(SofdecMgrTest, KillTaskEndsTheManagerWithTheTaskTree) {
    Create();
    ASSERT_EQ(SofdecMgr_Play(0, 1, 0, 0, 0), 1);
    SofdecMgr_KillTask();
    // Killing the task only requests its end here, and the manager is checked as gone after the
    // clean-up has run.
    m_Tasks.RunCleanUp();
    EXPECT_EQ(SofdecMgr_Get(), nullptr);
    EXPECT_EQ(FakeSofdecPlayer::Last(), nullptr) << "the destructor releases the player";
}

}  // namespace
