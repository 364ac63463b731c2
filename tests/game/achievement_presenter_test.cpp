/*
 * Checks how achieved goals are presented on screen: a 2D animation in one of the slots 602 to
 * 605, an image put over a placeholder sprite, and a sound. The fixture writes small sprite and
 * animation archives to a temporary directory, loads them through the real managers, and records
 * sounds instead of playing them. A test then sends achievement messages, which queue
 * presentations, and runs frames, which start the queued ones one at a time and end each with its
 * animation. The last test needs no fixture and checks the table that maps achievement ids to
 * slot, placeholder and image.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "achievement_fixture.h"
#include "app/frame_timer.h"
#include "app/pause_mgr.h"
#include "framework/memory/arena.h"
#include "game/achievement/achievement_presenter.h"
#include "platform/cri/cri_kit.h"
#include "sound/sound_mgr_services.h"
#include "support/framework/print_capture.h"
#include "support/platform/win32/temp_dir.h"
#include "datakit/aet_writer.h"
#include "datakit/farc_writer.h"
#include "support/ui2d/ui2d_data_session.h"
#include "ui2d/anim/a2d_manager.h"
#include "ui2d/anim/a2d_slots.h"
#include "ui2d/anim/aet_database.h"
#include "ui2d/file/file_manager.h"
#include "ui2d/sprite/spr_draw_queue.h"
#include "ui2d/sprite/spr_mgr.h"

namespace {

using namespace achievementtest;
using namespace testsupport;

// Packs the set number above a 17-bit local number, so local must stay below 131072. Set 6 with
// local 1867 gives 6 * 131072 + 1867 = 788299; shifting right by 17 gives the set back.
constexpr uint32_t SpriteOf(uint32_t set, uint32_t local) {
    return (set << 17) | local;
}
// 1867 is the placeholder of slot 602, and 1868 that of slots 603 to 605.
constexpr uint32_t kPresenterTestPlaceholders[] = {1867, 1868};
// The images of the rows these tests show.
constexpr uint32_t kPresenterTestImages[] = {3299, 3302, 3115, 3116, 3136, 3141};
// The presentation scene's length in frames.
constexpr float kPresenterTestSceneFrames = 4;

// prefix + n + suffix, built by appending (GCC 12 warns falsely on literal + temporary).
std::string Numbered(const char* prefix, uint32_t n, const char* suffix = "") {
    std::string text(prefix);
    text += std::to_string(n);
    text += suffix;
    return text;
}

struct RecordedPlay {
    int32_t port;
    int32_t sound;
    float volume;
};

// Stands in for the sound manager and keeps each play in order, so tests can check the count as
// well as the arguments. Entry sounds are ignored.
class RecordingSoundCalls : public SoundMgrCalls {
public:
    int32_t GetReservedSEPort(int32_t) override { return 0; }
    void PlaySEOnPort(int32_t port, int32_t sound, float volume) override { plays.push_back({port, sound, volume}); }
    void PlayEntrySE() override {}
    std::vector<RecordedPlay> plays;
};

// Sprite sets 6 (the two placeholders) and 14 (the images), each sprite with a texture of its
// own, and the 2D animation set 6 whose scene 28 the presentation slots play.
class AchievementPresenterTest : public AchievementTest {
protected:
    // The order matters: the data session has to run before files are written and loaded, and the
    // databases have to exist before their sets are requested.
    void SetUp() override {
        AchievementTest::SetUp();
        ASSERT_TRUE(m_Session.Start(m_Dir));
        WriteSprites();
        for (uint32_t set : {6u, 14u}) {
            SprMgr_RequestSet(set);
            // Loading advances only as the file manager is stepped. The bound of 1000 turns a load
            // that never finishes into a failed assertion instead of a hang.
            for (int i = 0; i < 1000 && SprMgr_UpdateSetLoad(set); ++i) FileManager_Step();
            ASSERT_TRUE(SprMgr_IsSetLoaded(set)) << set;
        }
        WriteAnimation();
        A2dMgr_InitSlots();
        SoundMgr_SetCalls(&m_Sound);
        // The 2D animation manager runs before the achievement system, as in the game's tree.
        TaskA2dManager_Create(m_Root);
        // A root of its own lets a test kill the achievement system while the animation manager
        // under m_Root lives on.
        m_AchievementRoot = new MlTask(&m_Tasks);
    }
    void TearDown() override {
        // The tasks go first, while the sound calls and the data session they may still use are in
        // place. The base class then finds no roots left and releases the script manager.
        m_Tasks.KillRoots();
        m_Tasks.RunCleanUp();
        // The recorder is a member of this fixture, so the global pointer to it has to be cleared
        // before the fixture is destroyed.
        SoundMgr_SetCalls(nullptr);
        m_Session.Stop();
        AchievementTest::TearDown();
    }

    void WriteSprites() {
        std::vector<SprDbSet> sets;
        const std::pair<uint32_t, std::vector<uint32_t>> contents[] = {
            {6, {std::begin(kPresenterTestPlaceholders), std::end(kPresenterTestPlaceholders)}},
            {14, {std::begin(kPresenterTestImages), std::end(kPresenterTestImages)}},
        };
        // Sprites, textures, records and archive members are filled in step, so index i means the
        // same sprite in each list. In set 14, local 3302 has index 1 and gets TEX_1 and t1.dds.
        for (const auto& [set, locals] : contents) {
            SprDbSet entry{set, Numbered("SET_", set), Numbered("spr_", set, ".farc"), {}, {}};
            std::vector<SpriteRecordSpec> records;
            std::vector<FarcMember> textures;
            for (uint32_t i = 0; i < locals.size(); ++i) {
                entry.sprites.push_back({locals[i], Numbered("SPR_", locals[i])});
                entry.textures.push_back({0x10000 + i, Numbered("TEX_", i)});
                records.push_back({i, 0, 0, 4, 4});
                textures.push_back({Numbered("t", i, ".dds"), DdsMember(4, 4)});
            }
            m_Dir.Write(std::string("fs/sprite/").append(entry.fileName), BuildSpriteSetArchive(BuildSpriteBin(records), BuildFarc(textures)));
            sets.push_back(entry);
        }
        // Written once both sets are collected, and loaded here because SetUp requests the sets
        // right after this call.
        m_Dir.Write("fs/sprite/sprdb.bin", BuildSpriteDatabase(sets));
        SprMgr_LoadDatabase();
    }

    // Builds a scene of four frames with a single layer, whose source 0 is the one video showing
    // placeholder 1868. Tests look at the sprite's replaced image and not at drawn output, so the
    // scene also serves slot 602, whose placeholder is 1867.
    void WriteAnimation() {
        AetSceneSpec scene;
        scene.endFrame = kPresenterTestSceneFrames;
        AetVideoSpec video;
        video.width = 4, video.height = 4;
        video.sprites = {SpriteOf(6, 1868)};
        scene.videos = {video};
        AetLayerSpec layer;
        layer.id = 10;
        layer.source = 0;
        layer.endFrame = kPresenterTestSceneFrames;
        scene.compositions = {{{layer}}};
        std::vector<AetDbScene> entries;
        // The slots play scene 28, so the set needs 28 entries; all of them are copies of the same
        // scene, and the archive has to hold as many as the database names.
        for (uint32_t id = 1; id <= 28; ++id) entries.push_back({id, Numbered("S", id)});
        m_Dir.Write("fs/auth2d/aetdb.bin", BuildAetDatabase({{6, "SET_ACH", "aet_ach.farc", 0, entries}}));
        std::vector<AetSceneSpec> scenes(28, scene);
        m_Dir.Write("fs/auth2d/aet_ach.farc", BuildAetSetArchive(BuildAetBin(scenes).bytes));
        a2d::InitDatabase();
        a2d::LoadSet(6);
        for (int i = 0; i < 1000 && a2d::UpdateSetLoad(6); ++i) FileManager_Step();
        // Scene ids put the set above 16 bits, not 17 as sprite ids do: (6 << 16) | 28 is 393244.
        // The outcome is kept in a flag, which each test of this fixture asserts first.
        m_SceneLoaded = a2d::IsSetLoaded(6) && a2d::GetScene((6 << 16) | 28) != nullptr;
    }

    AchievementSystem* CreateSystem() {
        CreateAchievementSystem(m_AchievementRoot);
        return g_AchievementSystem;
    }
    // The image the placeholder shows now, null while it shows its own.
    static const KaTexture* PlaceholderImage(uint32_t local) {
        // The replacing texture counts only while the overridden flag is set, so null means that
        // the placeholder shows its own image or is not loaded.
        const TextureEntry* entry = SprMgr_GetSprite(SpriteOf(6, local));
        return entry != nullptr && entry->overridden != 0 ? entry->overrideTexture : nullptr;
    }
    static const KaTexture* Image(uint32_t local) {
        // Null for an image that the fixture did not write. Tests compare texture pointers, which
        // works because each sprite has a texture of its own.
        const TextureEntry* entry = SprMgr_GetSprite(SpriteOf(14, local));
        return entry != nullptr ? entry->texture : nullptr;
    }
    // Frames until no presentation is left (bounded); the number of frames.
    int RunPresentations() {
        int frames = 0;
        // The limit of 200 frames keeps a presentation that never ends from hanging the test; a
        // caller that cares checks that the result is below it.
        while (IsAchievementPresenting() && frames < 200) {
            Frame();
            ++frames;
        }
        return frames;
    }

    TempDir m_Dir;
    Ui2dDataSession m_Session;
    RecordingSoundCalls m_Sound;
    MlTask* m_AchievementRoot = nullptr;
    bool m_SceneLoaded = false;
};

TEST_F(AchievementPresenterTest, AZoneClearPlaysInSlot602WithItsImageAndSound) {
    ASSERT_TRUE(m_SceneLoaded);
    CreateSystem();
    OpenAchievement(STAGE1_ZONE1_CLEAR);
    SendAchievementMsg(ACHIEVEMENT_MSG_ZONE_PASS);
    // The message alone queues the presentation; the slot, the image and the sound follow in the
    // next frame.
    EXPECT_TRUE(IsAchievementPresenting()) << "from the close itself";
    EXPECT_TRUE(m_Sound.plays.empty());
    Frame();
    EXPECT_TRUE(A2dMgr_IsSlotUsed(kAchievementZoneSlot));
    EXPECT_TRUE(GetAchievementPresenter()->IsStarted());
    EXPECT_EQ(GetAchievementPresenter()->GetSlot(), kAchievementZoneSlot);
    ASSERT_EQ(m_Sound.plays.size(), 1u);
    EXPECT_EQ(m_Sound.plays[0].port, -1);
    EXPECT_EQ(m_Sound.plays[0].sound, 655420);
    EXPECT_FLOAT_EQ(m_Sound.plays[0].volume, 1.0f);
    // Checked first, because two null pointers would make the comparison below pass without any
    // image.
    ASSERT_NE(Image(3299), nullptr);
    EXPECT_EQ(PlaceholderImage(1867), Image(3299));
    EXPECT_EQ(PlaceholderImage(1868), nullptr);
    // Filled with 9 so that the zeros checked below have to come from the call.
    float position[3] = {9, 9, 9};
    A2dMgr_GetPosition(kAchievementZoneSlot, position);
    EXPECT_EQ(position[0], 0.0f);
    EXPECT_EQ(position[1], 0.0f);
    EXPECT_EQ(A2dMgr_GetPriority(kAchievementZoneSlot), 27);

    const int frames = RunPresentations();
    EXPECT_GE(frames, static_cast<int>(kPresenterTestSceneFrames)) << "it waits for the animation's end";
    EXPECT_LT(frames, 200);
    EXPECT_FALSE(A2dMgr_IsSlotUsed(kAchievementZoneSlot));
    EXPECT_FALSE(GetAchievementPresenter()->IsStarted());
    // Still one play after all the frames: the sound belongs to the start and is not repeated
    // while the animation runs.
    EXPECT_EQ(m_Sound.plays.size(), 1u);
}

TEST_F(AchievementPresenterTest, PresentationsRunOneAtATimeInAscendingId) {
    ASSERT_TRUE(m_SceneLoaded);
    AchievementSystem* system = CreateSystem();
    // 124 (most combo, slot 605) succeeds before 111 (basic combo, slot 603).
    SendAchievementMsg(ACHIEVEMENT_MSG_MOST_COMBO);
    SendAchievementMsg(ACHIEVEMENT_MSG_BASIC_COMBO);
    // Both wait in the queue, since no frame has run yet. That lets the lower id go first although
    // it was achieved second.
    EXPECT_EQ(system->GetPresentationCount(), 2);
    std::vector<int32_t> shown;
    std::vector<int32_t> slots;
    for (int frame = 0; frame < 200 && IsAchievementPresenting(); ++frame) {
        Frame();
        const AchievementBase* current = system->GetCurrentPresentation();
        // A presentation stays current for several frames, so only a change of id is recorded. The
        // checks inside therefore run once for each presentation.
        if (current != nullptr && (shown.empty() || shown.back() != current->GetId())) {
            shown.push_back(current->GetId());
            slots.push_back(GetAchievementPresenter()->GetSlot());
            // Counts the used slots among all four, so a second animation left running in another
            // slot would be noticed.
            int32_t busy = 0;
            for (int32_t slot = 602; slot <= 605; ++slot) busy += A2dMgr_IsSlotUsed(slot) ? 1 : 0;
            EXPECT_EQ(busy, 1) << "never two at once";
            const KaTexture* expected = current->GetId() == 111 ? Image(3116) : Image(3115);
            EXPECT_EQ(PlaceholderImage(1868), expected) << current->GetId();
        }
    }
    EXPECT_EQ(shown, (std::vector<int32_t>{111, 124}));
    EXPECT_EQ(slots, (std::vector<int32_t>{603, 605}));
    ASSERT_EQ(m_Sound.plays.size(), 2u);
    EXPECT_EQ(m_Sound.plays[0].sound, 655419);
    EXPECT_EQ(m_Sound.plays[1].sound, 655419);
    EXPECT_FALSE(IsAchievementPresenting());
}

// Zone 4 has an upgrade, so passing it is not enough to present anything; closing it without a hit
// taken shows the upgrade, id 25 in the table, in slot 605 with image 3141.
TEST_F(AchievementPresenterTest, AnUpgradedZoneShowsTheUpgradeRow) {
    ASSERT_TRUE(m_SceneLoaded);
    CreateSystem();
    OpenAchievement(STAGE1_ZONE4_CLEAR);
    SendAchievementMsg(ACHIEVEMENT_MSG_ZONE_PASS);
    Frame();
    EXPECT_FALSE(IsAchievementPresenting());
    CloseAchievement(STAGE1_ZONE4_CLEAR);
    Frame();
    EXPECT_TRUE(A2dMgr_IsSlotUsed(605));
    EXPECT_FALSE(A2dMgr_IsSlotUsed(kAchievementZoneSlot));
    EXPECT_EQ(PlaceholderImage(1868), Image(3141));
    ASSERT_EQ(m_Sound.plays.size(), 1u);
    EXPECT_EQ(m_Sound.plays[0].sound, 655419);
    RunPresentations();

    // Without the upgrade the same zone shows its own row.
    m_Tasks.KillRoots();
    m_Tasks.RunCleanUp();
    m_AchievementRoot = new MlTask(&m_Tasks);
    CreateSystem();
    OpenAchievement(STAGE1_ZONE4_CLEAR);
    // A hit before the pass rules the upgrade out, so the zone presents its own row at once, with
    // no call to CloseAchievement.
    SendAchievementMsg(ACHIEVEMENT_MSG_PLAYER_HURT);
    SendAchievementMsg(ACHIEVEMENT_MSG_ZONE_PASS);
    Frame();
    EXPECT_TRUE(A2dMgr_IsSlotUsed(kAchievementZoneSlot));
    EXPECT_EQ(PlaceholderImage(1867), Image(3302));
}

TEST_F(AchievementPresenterTest, ASharedImageIsSetAgainAtEachStart) {
    ASSERT_TRUE(m_SceneLoaded);
    CreateSystem();
    SendAchievementMsg(ACHIEVEMENT_MSG_KILLED_BY_GATLING);
    Frame();
    EXPECT_EQ(PlaceholderImage(1868), Image(3136));
    RunPresentations();
    // Takes the image away between two achievements that share it. If the second start skipped the
    // change because the image is the same as before, the placeholder would stay bare.
    SprMgr_ResetSpriteImage(SpriteOf(6, 1868));
    ASSERT_EQ(PlaceholderImage(1868), nullptr);
    SendAchievementMsg(ACHIEVEMENT_MSG_KILLED_BY_MISSILE);
    Frame();
    EXPECT_EQ(PlaceholderImage(1868), Image(3136));
}

// An image that cannot be found costs only the picture: the slot still plays, the sound is still
// heard, and a message is printed.
TEST_F(AchievementPresenterTest, AMissingImageLeavesThePlaceholderAndThePresentationPlays) {
    ASSERT_TRUE(m_SceneLoaded);
    CreateSystem();
    PrintCapture capture;
    SendAchievementMsg(ACHIEVEMENT_MSG_HEAD_SHOT_KILL);  // 105: image 3165, not in the fixture
    Frame();
    EXPECT_EQ(PlaceholderImage(1868), nullptr);
    EXPECT_TRUE(A2dMgr_IsSlotUsed(603));
    EXPECT_NE(capture.Text().find("no image sprite"), std::string::npos);
    EXPECT_EQ(m_Sound.plays.size(), 1u);
}

TEST_F(AchievementPresenterTest, ASlotWithoutItsSceneEndsAtOnceAndTheQueueGoesOn) {
    ASSERT_TRUE(m_SceneLoaded);
    // Releases the animation set only. Sprite set 6 has the same number but belongs to the sprite
    // manager and stays loaded.
    a2d::ReleaseSet(6);
    ASSERT_EQ(a2d::GetScene((6 << 16) | 28), nullptr);
    CreateSystem();
    PrintCapture capture;
    SendAchievementMsg(ACHIEVEMENT_MSG_BASIC_COMBO);
    SendAchievementMsg(ACHIEVEMENT_MSG_MORE_COMBO);
    // The first presentation finds no scene and ends within this frame, but the next one has to
    // wait for the following frame, so two frames empty the queue. Neither plays a sound.
    Frame();
    EXPECT_FALSE(A2dMgr_IsSlotUsed(603));
    EXPECT_NE(capture.Text().find("slot 603 has no loaded scene"), std::string::npos);
    EXPECT_TRUE(IsAchievementPresenting()) << "117 is still queued";
    Frame();
    EXPECT_FALSE(IsAchievementPresenting());
    EXPECT_FALSE(GetAchievementPresenter()->IsStarted());
    EXPECT_TRUE(m_Sound.plays.empty());
}

TEST_F(AchievementPresenterTest, DestroyingTheSystemStopsThePresentation) {
    ASSERT_TRUE(m_SceneLoaded);
    CreateSystem();
    SendAchievementMsg(ACHIEVEMENT_MSG_BASIC_COMBO);
    SendAchievementMsg(ACHIEVEMENT_MSG_MORE_COMBO);
    Frame();
    ASSERT_TRUE(A2dMgr_IsSlotUsed(603));
    // Ends the system in the middle of a presentation, with another one still queued. The
    // animation manager is under m_Root and survives, so the slot has to be freed by the system's
    // own destruction, which takes place in RunCleanUp.
    m_AchievementRoot->Kill();
    m_Tasks.RunCleanUp();
    EXPECT_EQ(g_AchievementSystem, nullptr);
    EXPECT_FALSE(A2dMgr_IsSlotUsed(603));
    EXPECT_FALSE(GetAchievementPresenter()->IsStarted());
    // The next game starts with nothing queued and nothing carried over.
    m_AchievementRoot = new MlTask(&m_Tasks);
    AchievementSystem* next = CreateSystem();
    EXPECT_FALSE(IsAchievementPresenting());
    EXPECT_TRUE(next->GetAchievedIds().empty());
    Frame();
    // The single play is the one from before the kill; the presentation that was still queued was
    // dropped and never starts.
    EXPECT_EQ(m_Sound.plays.size(), 1u);
}

// The table's own promises: every achievement and every upgrade id has a row of its own, zone
// and stage clears use slot 602 with its placeholder, the others slots 603-605 with theirs.
TEST(AchievementDisplayTable, EveryAchievementAndUpgradeHasItsOwnRow) {
    GetAchievementPresenter();
    const std::set<int32_t> upgrades = {23, 24, 25, 26, 51, 52, 53, 54, 77, 78, 79, 80, 100, 101};
    const AchievementMap achievements = CreateAchievements();
    ASSERT_EQ(achievements.size(), 77u);
    std::set<int32_t> ids = upgrades;
    for (const auto& [id, achievement] : achievements) ids.insert(id);
    // The set drops duplicates, so 77 + 14 = 91 entries prove that the two groups of ids do not
    // overlap.
    EXPECT_EQ(ids.size(), 77u + upgrades.size()) << "no upgrade id is an achievement of its own";
    for (int32_t id : ids) {
        const AchievementDisplayInfo& row = GetAchievementDisplayInfo(id);
        // Slot and image have to be tested together: image 3299 is also used by a real row, the
        // first zone clear, but in slot 602.
        EXPECT_FALSE(row.slot == 603 && row.imageSprite == SpriteOf(14, 3299)) << id << " shows the default row";
        EXPECT_GE(row.slot, 602) << id;
        EXPECT_LE(row.slot, 605) << id;
        EXPECT_EQ(row.placeholderSprite, SpriteOf(6, row.slot == 602 ? 1867 : 1868)) << id;
        EXPECT_EQ(row.imageSprite >> 17, 14u) << id;
    }
    const std::pair<int32_t, AchievementDisplayInfo> spot[] = {
        {6, {602, SpriteOf(6, 1867), SpriteOf(14, 3302)}},
        {25, {605, SpriteOf(6, 1868), SpriteOf(14, 3141)}},
        {10, {602, SpriteOf(6, 1867), SpriteOf(14, 3134)}},
        {36, {602, SpriteOf(6, 1867), SpriteOf(14, 3306)}},
    };
    for (const auto& [id, row] : spot) {
        EXPECT_EQ(GetAchievementDisplayInfo(id).slot, row.slot) << id;
        EXPECT_EQ(GetAchievementDisplayInfo(id).imageSprite, row.imageSprite) << id;
    }
    // These ids share one image on purpose, as do the four upgrades in the next line, so a row of
    // its own does not mean an image of its own.
    for (int32_t id : {107, 108, 109, 110}) EXPECT_EQ(GetAchievementDisplayInfo(id).imageSprite, SpriteOf(14, 3136));
    for (int32_t id : {26, 52, 79, 101}) EXPECT_EQ(GetAchievementDisplayInfo(id).imageSprite, SpriteOf(14, 3159));
    // Markers keep the default; id 127 and beyond have no row and answer it.
    EXPECT_EQ(GetAchievementDisplayInfo(2).imageSprite, SpriteOf(14, 3299));
    EXPECT_EQ(GetAchievementDisplayInfo(2).slot, 603);
    // Ids past the end and negative ids get the default row, so a caller need not check the range
    // first.
    EXPECT_EQ(GetAchievementDisplayInfo(127).slot, kAchievementDefaultDisplay.slot);
    EXPECT_EQ(GetAchievementDisplayInfo(-4).imageSprite, kAchievementDefaultDisplay.imageSprite);
}

}  // namespace
