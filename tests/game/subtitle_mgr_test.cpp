/*
 * Tests the subtitle queue and the windows that show its lines. A line entered with a kind, a text
 * index, a display time, a voice cue and a delay becomes a record in a fixed queue; task frames
 * count down the first record, show its text in the window of its kind, and shift the queue when
 * it ends. The fixture creates the manager under a task root, gives every window the same string
 * table and makes one frame worth one time unit, so times read as frame counts. Other tests cover
 * settings, pause, script checking, window placement, damaged tables and loading from banks.
 * Timer, pause level, settings and checker are shared state that has to be put back.
 */
#include "game/subtitle_mgr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/display_mode.h"
#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "framework/task/ml_task_system.h"
#include "framework/text/ml_text.h"
#include "framework/timer/vo_timer.h"
#include "cabinet/sysdata/sys_data.h"
#include "game/game_setting.h"
#include "game/job_mgr.h"
#include "game/layout_screen.h"
#include "game/subtitle_mgr_services.h"
#include "game/subtitle_window.h"
#include "render/render_channel_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/screen/ka_screen.h"
#include "script/check/check_stage_script_mgr.h"
#include "support/cabinet/cabinet_fakes.h"
#include "datakit/bank_writer.h"
#include "datakit/mbun_writer.h"
#include "support/framework/print_capture.h"
#include "support/game/bank_fixture.h"
#include "datakit/subtitle_table.h"
#include "support/platform/win32/temp_dir.h"
#include "datakit/font_writer.h"
#include "support/ui2d/seeded_mutator.h"

using testsupport::FakeSound;

namespace {

using testsupport::SubtitleTable;

// Judges by the text cursor: away from column 0, row 0 something has been written, and a cleared
// text is back at the start. A window without a text object counts as not shown.
bool SubtitleShown(const CFont* window) {
    const MlText* text = window->GetText();
    return text != nullptr && (text->m_CursorColumn != 0 || text->m_CursorRow != 0);
}

// Gives a test a running manager whose windows are all bound and set up, and a fake sound that
// records the cues played.
class SubtitleTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(VoTimerInit(1), 1);
        FrameTimer_Init({0, 1, 5, 20, 5});
        // One frame takes exactly 1 off a delay or display time, so 3.0f means three calls of
        // Frame.
        FrameTimer_Get()->m_DeltaFrames = 1.0f;
        g_CPauseMgr.SetLevel(0);
        m_Root = new MlTask(&m_Tasks);
        m_Mgr = SubTitleMgr_Create(m_Root);
        ASSERT_EQ(SubTitleMgr_Get(), m_Mgr);
        // Three strings, so the valid text indices are 0 to 2 and 3 is the first one past the end.
        m_Table = SubtitleTable({u"AB", u"BA", u"A"});
        for (int32_t kind = 0; kind < kSubtitleKindCount; ++kind) {
            ASSERT_TRUE(m_Mgr->GetWindow(kind)->BindTable(m_Table.data(), m_Table.size()));
            m_Mgr->SetupWindow(kind, 80, 6, 0.0f, 0.75f);
        }
    }
    void TearDown() override {
        delete m_Root;
        FrameTimer_Term();
        // A test may have loaded its own settings; unloading them here keeps them from the next
        // test, even after a failed assertion.
        GameSetting_Unload();
    }
    void Frame() { m_Tasks.RunMain(); }
    // Returns the cues played on port 12, the one subtitle voices use, in the order they were
    // played.
    std::vector<int32_t> Voices() const {
        std::vector<int32_t> cues;
        for (const auto& played : m_Sound.played) {
            if (played.port == 12) cues.push_back(played.id);
        }
        return cues;
    }

    MlTaskSystem m_Tasks;
    MlTask* m_Root = nullptr;
    CSubTitleMgr* m_Mgr = nullptr;
    std::vector<uint8_t> m_Table;
    FakeSound m_Sound;
};

// Traces a time of 3: the first frame leaves 2, the second leaves 1 and hides the text, the third
// ends the record. The queue is therefore still active for one frame in which nothing is shown.
TEST_F(SubtitleTest, ALineWithoutDelayShowsAtOnceThenRunsItsTimeAndHidesInItsLastFrame) {
    CFont* window = m_Mgr->GetWindow(1);
    SubTitleMgr_EntryText(1, 0, 0, 3.0f, 0x30005, 0.0f);
    EXPECT_TRUE(SubtitleShown(window));
    EXPECT_EQ(Voices(), std::vector<int32_t>{0x30005});
    EXPECT_TRUE(SubTitle_IsEntryText());
    Frame();  // 2 left
    EXPECT_TRUE(SubtitleShown(window));
    Frame();  // 1 left: the last frame hides the text
    EXPECT_FALSE(SubtitleShown(window));
    EXPECT_EQ(m_Mgr->GetRecord(0).hidden, 1);
    EXPECT_TRUE(SubTitleMgr_IsActive());
    Frame();
    EXPECT_FALSE(SubTitleMgr_IsActive());
}

// The first line waits two frames, is shown in the second with its full time of 2 left, and ends
// two frames later. The following line then moves into record 0.
TEST_F(SubtitleTest, DelayedLinesWaitThenTheQueueShiftsToTheNext) {
    CFont* window = m_Mgr->GetWindow(0);
    SubTitleMgr_EntryText(0, 0, 0, 2.0f, -1, 2.0f);
    SubTitleMgr_EntryText(0, 0, 1, 5.0f, 0x30001, 0.0f);
    EXPECT_FALSE(SubtitleShown(window));
    Frame();
    EXPECT_FALSE(SubtitleShown(window));
    Frame();  // the delay runs out: shown, and nothing else this frame
    EXPECT_TRUE(SubtitleShown(window));
    // The frame that ends the delay takes nothing off the display time.
    EXPECT_EQ(m_Mgr->GetRecord(0).displayTime, 2.0f);
    Frame();
    Frame();  // the first line ends; the second has no delay and shows at once
    EXPECT_EQ(m_Mgr->GetRecord(0).textIndex, 1);
    EXPECT_TRUE(SubtitleShown(window));
    // The first line has cue -1 and plays nothing. The second line's voice starts when the line is
    // shown, not when it is entered.
    EXPECT_EQ(Voices(), std::vector<int32_t>{0x30001});
    // The shift leaves the last slot free for a new line.
    EXPECT_EQ(m_Mgr->GetRecord(kSubtitleQueueSize - 1).active, 0);
}

// The queue holds ten lines. The delay of 5 and the absence of frames keep them all waiting, so
// the eleventh finds no slot and must not overwrite an earlier one: i = 9 stores index 0, while i
// = 10 would have stored 1.
TEST_F(SubtitleTest, TheEleventhLineIsDroppedAndClearingEmptiesTheQueue) {
    for (int32_t i = 0; i < 11; ++i) SubTitleMgr_EntryText(2, 0, i % 3, 10.0f, -1, 5.0f);
    for (int32_t i = 0; i < kSubtitleQueueSize; ++i) EXPECT_EQ(m_Mgr->GetRecord(i).active, 1) << i;
    EXPECT_EQ(m_Mgr->GetRecord(9).textIndex, 0);  // line 9 (9 % 3), not line 10
    SubTitleMgr_Clear();
    EXPECT_FALSE(SubTitleMgr_IsActive());
}

TEST_F(SubtitleTest, SubtitlesOffOrDisabledPlayOnlyTheVoice) {
    testsupport::TempDir dir;
    GameSetting_LoadFrom(dir.Write("GameSettings.ini", "[GameSettings]\nENGLISH SUBTITLES=OFF\n").c_str());
    ASSERT_FALSE(GameSetting_IsEnglishSubtitlesOn());
    SubTitleMgr_EntryText(3, 0, 0, 2.0f, 0x30002, 0.0f);
    EXPECT_FALSE(SubtitleShown(m_Mgr->GetWindow(3)));
    EXPECT_EQ(Voices(), std::vector<int32_t>{0x30002});
    // The hidden line still takes its two frames, so a script waiting for the queue keeps the same
    // timing with subtitles off.
    Frame();
    Frame();
    EXPECT_FALSE(SubTitleMgr_IsActive());
    // Back to no loaded settings, under which lines are shown, so the next part depends on
    // SetDisp(0) alone.
    GameSetting_Unload();

    SubTitleMgr_SetDisp(0);
    SubTitleMgr_EntryText(3, 0, 0, 2.0f, -1, 0.0f);
    EXPECT_FALSE(SubtitleShown(m_Mgr->GetWindow(3)));
    SubTitleMgr_SetEnable(1);
}

// Index 3 is one past the table. The first line takes 9 frames, then the bad one moves up, clears
// the window and still uses its 2 frames, so a wrong index doesn't block the queue.
TEST_F(SubtitleTest, AnIndexPastTheTableShowsNothingButRunsItsTime) {
    SubTitleMgr_EntryText(4, 0, 0, 9.0f, -1, 0.0f);
    SubTitleMgr_EntryText(4, 0, 3, 2.0f, -1, 0.0f);
    for (int i = 0; i < 9; ++i) Frame();
    EXPECT_EQ(m_Mgr->GetRecord(0).textIndex, 3);
    EXPECT_FALSE(SubtitleShown(m_Mgr->GetWindow(4)));  // the earlier line is cleared
    Frame();
    Frame();
    EXPECT_FALSE(SubTitleMgr_IsActive());
}

TEST_F(SubtitleTest, PauseStopsTheQueueAndScriptCallsDoNothingUnderTheChecker) {
    SubTitleMgr_EntryText(0, 0, 0, 1.5f, -1, 0.0f);
    g_CPauseMgr.SetLevel(1);
    for (int i = 0; i < 5; ++i) Frame();
    // Five frames would have used up 1.5 several times over, so an unchanged value shows that no
    // frame was counted during the pause.
    EXPECT_EQ(m_Mgr->GetRecord(0).displayTime, 1.5f);
    g_CPauseMgr.SetLevel(0);

    CheckStageScriptMgr_SetEnabled(true);
    // The script calls are made while a real line is still queued. That makes both effects
    // visible: the new line must not be added or heard, and the clear must not remove the old one.
    SubTitle_EntryText(1, 5.0f, 0x30009, 0);
    SubTitle_Clear();
    EXPECT_FALSE(SubTitle_IsEntryText());
    CheckStageScriptMgr_SetEnabled(false);
    EXPECT_TRUE(Voices().empty());
    // With the checker off the line from the start of the test is reported again, which proves
    // that the earlier SubTitle_Clear did nothing.
    EXPECT_TRUE(SubTitle_IsEntryText());
    SubTitle_Clear();
    EXPECT_FALSE(SubTitle_IsEntryText());
}

TEST_F(SubtitleTest, WindowGeometryFollowsTheLayoutSize) {
    uint32_t width = 0, height = 0;
    App_GetLayoutScreenSize(&width, &height);
    SubTitle_InitTextWindow(2, 40, 3, 0.25f, 0.5f);
    CFont* window = m_Mgr->GetWindow(2);
    ASSERT_NE(window->GetText(), nullptr);
    EXPECT_EQ(window->GetText()->m_Columns, 40);
    EXPECT_EQ(window->GetText()->m_RowCount, 3);
    EXPECT_EQ(window->GetLeft(), static_cast<float>(width) * 0.25f);
    EXPECT_EQ(window->GetTop(), static_cast<float>(height) * 0.5f);
    SubTitle_InitTextWindow(5, 40, 3, 0.25f, 0.5f);  // no such kind: nothing happens
    EXPECT_EQ(window->GetStyle(), 0);
}

// The width of the grid's first row: the advances of its characters, a pair counted once.
int32_t FirstRowWidth(const MlText& text) {
    int32_t width = 0;
    for (int32_t c = 0; c < text.m_Columns; ++c) {
        const MlTextCell& cell = text.m_Cells[c];
        // An empty cell marks the end of the text in the row; the loop otherwise stops at the last
        // column.
        if (cell.code == 0 && cell.attribute == 0) break;
        // A wide character fills two cells, and the second is flagged. Adding its advance as well
        // would count the character twice.
        if ((cell.attribute & ML_CELL_SECOND) == 0) width += cell.advanceX;
    }
    return width;
}

// The font draws in display pixels; a layout of another size (the cabinet's aspect picks one)
// must not push the line off the display nor off its centre.
TEST_F(SubtitleTest, WindowsPlaceTheirLineInDisplayPixelsWhateverTheLayoutSize) {
    struct Case {
        uint32_t cabinetWidth, cabinetHeight;  // 0: no cabinet data, the layout is the display
        float xFactor, yFactor;
    };
    // The first case is the reference in which layout and display agree. The others give the
    // layout another height and vary both factors, so a mix-up of the two units shows in at least
    // one of them.
    const Case cases[] = {{0, 0, 0.0f, 0.75f}, {1024, 768, 0.0f, 0.75f}, {1024, 768, 0.25f, 0.5f},
                          {1280, 768, 0.1f, 0.9f}};
    uint32_t displayWidth = 0, displayHeight = 0;
    App_GetDisplayModeSize(&displayWidth, &displayHeight);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cabinetWidth << " x " << c.cabinetHeight << " at " << c.xFactor
                                        << ", " << c.yFactor);
        // Created before the layout size is read and before the window is set up, since both have
        // to see the same cabinet data.
        if (c.cabinetWidth != 0) SysData_Create(c.cabinetWidth, c.cabinetHeight);
        uint32_t layoutWidth = 0, layoutHeight = 0;
        App_GetLayoutScreenSize(&layoutWidth, &layoutHeight);
        if (c.cabinetWidth != 0) {
            // If both heights were equal, the scale would be 1 and the case would prove nothing
            // about the conversion.
            EXPECT_NE(layoutHeight, displayHeight) << "the cabinet's aspect chose no other layout";
        }
        SubTitle_InitTextWindow(1, 80, 6, c.xFactor, c.yFactor);
        CFont* window = m_Mgr->GetWindow(1);
        window->SetText(0);
        // Destroyed before the first fatal assertion below, so a failure can't leave the cabinet
        // data behind for other tests.
        SysData_Destroy();
        const MlText* text = window->GetText();
        ASSERT_NE(text, nullptr);
        EXPECT_FLOAT_EQ(window->GetLeft(), static_cast<float>(displayWidth) * c.xFactor);
        EXPECT_FLOAT_EQ(window->GetTop(), static_cast<float>(displayHeight) * c.yFactor);
        // The 32-unit character of the layout, in display pixels.
        const float scaleY = static_cast<float>(displayHeight) / static_cast<float>(layoutHeight);
        EXPECT_NEAR(text->m_FontHeight, 32.0f * scaleY, 0.5f);
        // The line's top sits where the layout puts it (window top plus the 30-unit row offset).
        const float layoutLineTop = static_cast<float>(layoutHeight) * c.yFactor + 30.0f;
        EXPECT_NEAR(window->GetTop() + text->m_Rows[0].y, layoutLineTop * scaleY, 0.5f);
        const float lineLeft = window->GetLeft() + text->m_Rows[0].x;
        const int32_t width = FirstRowWidth(*text);
        // A width of 0 would mean that no character was laid out, and the check of the centre
        // would say nothing.
        ASSERT_GT(width, 0);
        // The line is centred on the whole display, even when xFactor moves the window's left
        // edge. The tolerance of one pixel leaves room for rounding.
        EXPECT_NEAR(lineLeft + static_cast<float>(width) / 2.0f, static_cast<float>(displayWidth) / 2.0f, 1.0f);
    }
}

// The two effects differ in reach: the queue is emptied for all kinds, but only the named kind
// loses its table. A line entered afterwards for that kind is accepted and shows no text.
TEST_F(SubtitleTest, RestoreClearsAllAndFreesTheTableOfOneKind) {
    SubTitleMgr_EntryText(1, 0, 0, 5.0f, -1, 0.0f);
    SubTitle_Restore(1);
    EXPECT_FALSE(SubTitleMgr_IsActive());
    EXPECT_FALSE(m_Mgr->GetWindow(1)->HasTable());
    EXPECT_TRUE(m_Mgr->GetWindow(0)->HasTable());
    SubTitleMgr_EntryText(1, 0, 0, 5.0f, -1, 0.0f);
    EXPECT_FALSE(SubtitleShown(m_Mgr->GetWindow(1)));
}

TEST_F(SubtitleTest, DamagedTablesAreRefusedAndTheEarlierTableKept) {
    CFont* window = m_Mgr->GetWindow(0);
    const void* before = window->GetStringTable();
    testsupport::PrintCapture capture;
    // A string table whose count runs past its entry.
    std::vector<uint8_t> bad = SubtitleTable({u"AB"});
    // The same string packed alone gives the bytes to search for, so the damage hits the string
    // data inside the table and not its wrapping.
    const std::vector<uint8_t> mbun = testsupport::MakeMbun({u"AB"});
    size_t at = 0;
    while (at + 4 <= bad.size() && std::memcmp(bad.data() + at, mbun.data(), mbun.size()) != 0) ++at;
    // Also catches a failed search: without a match the loop stops within three bytes of the end,
    // and at + 20 is then past the size.
    ASSERT_LT(at + 20, bad.size());
    // Makes the count claim far more strings than the single one stored.
    bad[at + 16] = 0x40;
    EXPECT_FALSE(window->BindTable(bad.data(), bad.size()));
    // The bind has to check the whole table before it replaces anything; the same pointer shows
    // that the earlier table is still in use.
    EXPECT_EQ(window->GetStringTable(), before);
    EXPECT_NE(capture.Text().find("refused"), std::string::npos);

    // A fixed seed repeats the same 400 damaged tables in every run, so a failure can be
    // reproduced.
    testsupport::SeededMutator mutator(72);
    const std::string valid(m_Table.begin(), m_Table.end());
    int32_t refused = 0;
    for (int32_t round = 0; round < 400; ++round) {
        const std::string damaged = mutator.Damage(valid, 4, 0, round % 3 == 0);
        if (!window->BindTable(damaged.data(), damaged.size())) {
            ++refused;
            continue;
        }
        // An accepted table is used in full.
        for (int32_t i = 0; i < window->GetStringCount(); ++i) window->SetText(i);
    }
    // If nothing were refused, the damage would not be reaching the checks and the rounds would
    // prove little.
    EXPECT_GT(refused, 0);
}

// A draw writes the window's place into the text's origin, so an origin still at 0 shows that the
// draw was given up. The window is first moved to 0.25 and 0.5 because with a left edge of 0 the
// two outcomes would look alike.
TEST_F(SubtitleTest, WindowsDrawOnlyIntoAReadyChannel) {
    SubTitle_InitTextWindow(0, 20, 2, 0.25f, 0.5f);
    SubTitleMgr_EntryText(0, 0, 0, 5.0f, -1, 0.0f);
    CFont* window = m_Mgr->GetWindow(0);
    window->Draw();
    EXPECT_EQ(window->GetText()->m_OriginX, 0.0f);  // no channel 70 yet: nothing placed or drawn
    KaEnv env(8);
    RenderChannel_RegisterEnv(kSubtitleChannel, &env);
    window->Draw();
    EXPECT_EQ(window->GetText()->m_OriginX, 0.0f);  // an environment without camera and screen
    KaCamera camera;
    KaScreen screen;
    env.SetCamera(&camera);
    env.SetScreen(&screen);
    window->Draw();
    // The camera, the screen and the environment are locals, so they are detached and the channel
    // is emptied before they go out of scope; otherwise pointers to dead objects would remain
    // registered.
    env.SetCamera(nullptr);
    env.SetScreen(nullptr);
    RenderChannel_RegisterEnv(kSubtitleChannel, nullptr);
    EXPECT_EQ(window->GetText()->m_OriginX, window->GetLeft());
    EXPECT_EQ(window->GetText()->m_OriginY, window->GetTop());
    EXPECT_EQ(window->GetText()->m_Z, kSubtitleDepth);
}

// Doesn't use the fixture, because the bank has to be loaded before the manager is created:
// creation is what binds the banks already present, the first bank to kind 0 and the next to kind
// 1.
TEST(SubtitleBanks, UnloadedBanksChangeNothingAndLoadedOnesBindAtCreation) {
    MlTaskSystem tasks;
    auto* root = new MlTask(&tasks);
    testsupport::BankFolder folder;
    const std::vector<uint8_t> table = SubtitleTable({u"AB"});
    folder.Write(kSubtitleFirstBank, {{testsupport::BankEntry("KNFN", table)}});
    JobMgr_RequestLoadBank(kSubtitleFirstBank, 0, 1);
    // Loading runs as a job, so it has to finish before the manager looks for the bank.
    folder.RunUntilIdle();
    CSubTitleMgr* mgr = SubTitleMgr_Create(root);
    EXPECT_TRUE(mgr->GetWindow(0)->HasTable());
    EXPECT_EQ(mgr->GetWindow(0)->GetStringCount(), 1);
    ASSERT_NE(mgr->GetWindow(0)->GetText(), nullptr);
    EXPECT_EQ(mgr->GetWindow(0)->GetText()->m_Columns, 80);
    EXPECT_FALSE(mgr->GetWindow(1)->HasTable());  // bank 136 is not loaded

    // Binding an unloaded bank keeps the earlier table.
    const void* before = mgr->GetWindow(0)->GetStringTable();
    SubTitle_Setup(kSubtitleFirstBank + 3, 0, 0);
    EXPECT_EQ(mgr->GetWindow(0)->GetStringTable(), before);
    // The last argument is the kind, so the same loaded bank can also serve window 1, whose own
    // bank is absent.
    SubTitle_Setup(kSubtitleFirstBank, 0, 1);
    EXPECT_TRUE(mgr->GetWindow(1)->HasTable());
    (void)root;
}

// The function tests for the number 2, whatever the settings file calls it: CHINESE is stored as 1
// and gives false, ITALIAN is stored as 2 and gives true. With no settings loaded the answer is
// false.
TEST(SubtitleLanguage, ChineseIsTheSettingsValueTwo) {
    EXPECT_FALSE(SubTitle_IsLanguageChinese());
    testsupport::TempDir dir;
    GameSetting_LoadFrom(dir.Write("GameSettings.ini", "[GameSettings]\nLANGUAGE=CHINESE\n").c_str());
    EXPECT_FALSE(SubTitle_IsLanguageChinese()) << "the list's CHINESE is value 1";
    GameSetting_LoadFrom(dir.Write("GameSettings.ini", "[GameSettings]\nLANGUAGE=ITALIAN\n").c_str());
    EXPECT_TRUE(SubTitle_IsLanguageChinese());
    GameSetting_Unload();
}

}  // namespace
