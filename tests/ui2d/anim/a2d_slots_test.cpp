/*
 * Checks the numbered slots through which animations are created, played and given sprites. A slot
 * takes its scene from fixed ranges and its layer from a text table, or from built-in layers when
 * that table is absent or refused. Creating a slot registers an entity whose handle is the slot
 * number; an empty slot keeps a position and scale of its own. The step queues attached sprites,
 * placed by the entity's layer or by the slot's own position. The table must be written before the
 * slots are initialised, and a scene loaded before its slot is created.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>

#include "anim_fixture.h"
#include "game/screen_layout.h"
#include "support/framework/print_capture.h"
#include "support/ui2d/seeded_mutator.h"
#include "ui2d/anim/a2d_manager.h"
#include "ui2d/anim/a2d_slots.h"
#include "ui2d/anim/aet_database.h"
#include "ui2d/sprite/spr_draw_queue.h"
#include "ui2d/sprite/spr_draw_queue_services.h"

using namespace testsupport;
using animtest::Sprite;

namespace {

// A layer table giving slot i the layer 5000 + i, except where `layers` says otherwise.
std::string LayerTable(const std::map<int32_t, uint32_t>& layers = {}) {
    // The parser wants one line per slot in rising order and accepts lines that begin with #. As
    // 5000 + i differs from slot to slot, a line read for the wrong slot would show.
    std::ostringstream out;
    out << "# test table\n";
    for (int32_t slot = 0; slot < kA2dSlotCount; ++slot) {
        auto it = layers.find(slot);
        out << slot << ' ' << (it != layers.end() ? it->second : 5000u + static_cast<uint32_t>(slot)) << '\n';
    }
    return out.str();
}

class A2dSlotsTest : public animtest::AnimTest {
protected:
    void SetUp() override {
        AnimTest::SetUp();
        // Written before InitSlots, which reads it. Slots 40, 72 and 73 get layer 10, the layer
        // that the scenes of InstallSlotScenes hold; the others name layers those scenes lack.
        m_Dir.Write("fs/auth2d/slot_layers.txt", LayerTable({{40, 10}, {72, 10}, {73, 10}}));
        A2dMgr_InitSlots();
    }
    // Slots 40-70 play set 3 scene 20 and slots 73-74 set 1 scene 9; both scenes get layer 10 with
    // markers 1 (frame 12) and 2 (frame 30).
    bool InstallSlotScenes() {
        AetLayerSpec layer;
        layer.markers = {{12, "IN", 1}, {30, "OUT", 2}};
        layer.transform.positionX = Const(10);
        layer.transform.anchorX = Const(3);
        layer.transform.opacity = Const(0.5f);
        // Both sets hold the same scene, so differences between slots 40 and 73 come from the
        // slots and not from their content.
        const AetSceneSpec scene = animtest::OneVideoScene(layer);
        WriteDatabase({{3, "SET_3", "aet_3.farc", 0, {{20, "S20"}}}, {1, "SET_1", "aet_1.farc", 0, {{9, "S9"}}}});
        WriteSet("aet_3.farc", BuildAetBin({scene}).bytes);
        WriteSet("aet_1.farc", BuildAetBin({scene}).bytes);
        a2d::InitDatabase();
        LoadSet(3);
        LoadSet(1);
        // False when either set failed to load; tests assert it first, since CreateSlot makes no
        // entity for a scene that is not loaded.
        return a2d::IsSetLoaded(3) && a2d::IsSetLoaded(1);
    }
};

TEST_F(A2dSlotsTest, SlotsTakeTheirScenesFromTheRangesAndTheirLayersFromTheTable) {
    struct Case {
        int32_t slot;
        int32_t sceneId;
        uint32_t layerId;
    };
    // A scene id is the set in the upper half and the scene in the lower: (3 << 16) | 20 is
    // 0x30014. Pairs such as 14 and 15 or 455 and 456 lie on the two sides of a range's edge.
    const Case cases[] = {
        {0, 0, 5000},        {1, (3 << 16) | 17, 5001}, {14, (3 << 16) | 17, 5014}, {15, (3 << 16) | 43, 5015},
        {40, (3 << 16) | 20, 10}, {71, 0, 5071},        {72, (1 << 16) | 3, 10},     {75, (1 << 16) | 44, 5075},
        {455, (5 << 16) | 27, 5455}, {456, (4 << 16) | 24, 5456}, {753, (6 << 16) | 31, 5753}, {773, 2, 5773},
    };
    for (const Case& c : cases) {
        const A2dSlotDef* def = A2dMgr_GetSlotDef(c.slot);
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->sceneId, c.sceneId) << c.slot;
        EXPECT_EQ(def->layerId, c.layerId) << c.slot;
    }
    // Slots run from 0 to 773; one past the end and a negative number both answer null.
    EXPECT_EQ(A2dMgr_GetSlotDef(774), nullptr);
    EXPECT_EQ(A2dMgr_GetSlotDef(-1), nullptr);
}

TEST_F(A2dSlotsTest, TheProgramsLayersHoldTheFixedLayers) {
    // Left uninitialised on purpose of the call: GetProgramSlotLayers has to fill the entries for
    // all slots.
    uint32_t layers[kA2dSlotCount];
    A2dMgr_GetProgramSlotLayers(layers);
    const std::pair<int32_t, uint32_t> expected[] = {
        {1, 652}, {2, 650}, {3, 373}, {4, 508}, {5, 533}, {72, 112}, {73, 146}, {74, 148}, {75, 1785},
        // The others play the layer our content names 1000 + the slot.
        {0, 1000}, {6, 1006}, {71, 1071}, {76, 1076}, {773, 1773},
    };
    for (const auto& [slot, layer] : expected) EXPECT_EQ(layers[slot], layer) << slot;
}

// Without a table, or with one that is refused, the slots play the program's layers; only a
// refused table says so.
TEST_F(A2dSlotsTest, WithoutAUsableTableTheSlotsPlayTheProgramsLayers) {
    struct Case {
        const char* name;
        const char* text;  // null: no table
        bool message;
    };
    const Case cases[] = {
        {"no table", nullptr, false},
        {"malformed table", "0 1\n1 x\n", true},
        {"short table", "0 1\n1 2\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp wrote a valid table and each case may leave its own, so the file goes first.
        // Removing a file that is not there is no error.
        std::filesystem::remove(m_Dir.Path() + "/fs/auth2d/slot_layers.txt");
        if (c.text != nullptr) m_Dir.Write("fs/auth2d/slot_layers.txt", c.text);
        PrintCapture capture;
        A2dMgr_InitSlots();
        // SetUp had given slot 40 layer 10, so 1040 also shows that a new InitSlots drops the
        // layers of the table before it.
        EXPECT_EQ(A2dMgr_GetSlotDef(40)->layerId, 1040u);
        EXPECT_EQ(A2dMgr_GetSlotDef(1)->layerId, 652u);
        // The scene comes from the slot ranges and stays the same whatever happens to the table.
        EXPECT_EQ(A2dMgr_GetSlotDef(40)->sceneId, (3 << 16) | 20);
        EXPECT_EQ(capture.Text().find("program's layers") != std::string::npos, c.message) << capture.Text();
        EXPECT_EQ(capture.Text().find("slot_layers.txt") != std::string::npos, c.message) << capture.Text();
    }
}

TEST_F(A2dSlotsTest, MalformedLayerTablesAreRefused) {
    const std::string valid = LayerTable();
    struct Case {
        const char* name;
        std::string text;
    };
    // Each text breaks one rule. The first cuts the line of slot 773 but keeps the newline before
    // it; the too large number, 99999999999, does not fit in 32 bits, whose highest value is
    // 4294967295.
    const Case cases[] = {
        {"missing last slot", valid.substr(0, valid.rfind("\n773") + 1)},
        {"extra slot", valid + "774 1\n"},
        {"out of order", "1 5\n" + valid},
        {"not a number", "# x\n0 abc\n"},
        {"too large", "0 99999999999\n"},
        {"trailing text", "0 5 6\n"},
        {"empty", ""},
    };
    uint32_t layers[kA2dSlotCount] = {};
    for (const Case& c : cases) {
        PrintCapture capture;
        // Several of these texts begin with a good line for slot 0. The entry must still be 0
        // afterwards, so the parser may write its result only once the whole text is accepted.
        layers[0] = 0;
        EXPECT_FALSE(A2dMgr_ParseSlotLayers(c.text.data(), c.text.size(), layers)) << c.name;
        EXPECT_NE(capture.Text().find("slot_layers.txt"), std::string::npos) << c.name;
        EXPECT_EQ(layers[0], 0u) << c.name;  // untouched
    }
    // The fixed seed gives the same 200 damaged texts on each run, so a failure can be repeated.
    SeededMutator mutator(0x5107);
    for (int round = 0; round < 200; ++round) {
        PrintCapture capture;
        const std::string damaged = mutator.Damage(valid, 3, 0, round % 2 == 0);
        // Damage may leave a table that is still valid, so acceptance is no failure; a refusal
        // must say something.
        if (!A2dMgr_ParseSlotLayers(damaged.data(), damaged.size(), layers)) {
            EXPECT_FALSE(capture.Text().empty());
        }
    }
}

TEST_F(A2dSlotsTest, EmptySlotsAnswerTheirDefaults) {
    // 3 and 773 are real slots without an entity, 774 and -5 are outside the table; both kinds
    // must answer alike.
    for (int32_t slot : {3, 773, 774, -5}) {
        EXPECT_FALSE(A2dMgr_IsSlotUsed(slot));
        EXPECT_TRUE(A2dMgr_IsEnded(slot));
        EXPECT_FALSE(A2dMgr_IsLoop(slot));
        EXPECT_FALSE(A2dMgr_IsPaused(slot));
        EXPECT_FALSE(A2dMgr_IsReverse(slot));
        // 2 to the power 32, which a float holds exactly, so the comparison needs no tolerance.
        EXPECT_EQ(A2dMgr_GetFrame(slot), 4294967296.0f);
        EXPECT_EQ(A2dMgr_GetStartFrame(slot), 4294967296.0f);
        EXPECT_EQ(A2dMgr_GetEndFrame(slot), 4294967296.0f);
        EXPECT_EQ(A2dMgr_GetSpeed(slot), 0.0f);
        EXPECT_EQ(A2dMgr_GetMarkerFrame(slot, 1), 0.0f);
        EXPECT_EQ(A2dMgr_GetPriority(slot), 32);
        EXPECT_EQ(A2dMgr_GetStartMarker(slot), -1);
        EXPECT_EQ(A2dMgr_GetEndMarker(slot), -1);
        AetPlacement placement{};
        EXPECT_FALSE(A2dMgr_GetPlacement(slot, &placement));
        // Setters and release on such slots only have to return; there is no entity to change.
        A2dMgr_SetFrame(slot, 4), A2dMgr_PlayFrames(slot, 1, 2), A2dMgr_SetColor(slot, 1, 1, 1, 1);
        A2dMgr_ReleaseSlot(slot);
    }
}

TEST_F(A2dSlotsTest, CreationIsIgnoredOnBusySlotsAndRefusedForSlotZero) {
    ASSERT_TRUE(InstallSlotScenes());
    A2dMgr_CreateSlot(40, 0x20000, 7, 0);
    ASSERT_TRUE(A2dMgr_IsSlotUsed(40));
    // Moves the frame off its start, so that a second creation that replaced the entity would be
    // seen as a frame other than 20.
    A2dMgr_SetFrame(40, 20);
    A2dMgr_CreateSlot(40, 0x10000, 3, 0);
    EXPECT_EQ(A2dMgr_GetFrame(40), 20.0f);  // the first entity keeps playing
    EXPECT_EQ(A2dMgr_GetPriority(40), 7);
    EXPECT_FALSE(A2dMgr_IsLoop(40));
    EXPECT_EQ(A2dMgr_GetSlot(40)->handle, 40u);
    // The layer's end frame is exclusive in the data, so the last frame it plays is 59.
    EXPECT_EQ(A2dMgr_GetEndFrame(40), 59.0f);  // layer 10 from the table
    PrintCapture capture;
    A2dMgr_CreateSlot(0, 0x20000, 7, 0);
    EXPECT_EQ(a2d::FindEntity(0), nullptr);
    EXPECT_NE(capture.Text().find("slot 0"), std::string::npos);
    A2dMgr_CreateSlot(774, 0x20000, 7, 0);
    A2dMgr_ReleaseSlot(774);
    // Neither slot 0 nor slot 774 added anything: the one entity counted is slot 40's.
    EXPECT_EQ(a2d::GetEntityCount(), 1u);
    A2dMgr_ReleaseSlot(40);
    EXPECT_FALSE(A2dMgr_IsSlotUsed(40));
    EXPECT_EQ(a2d::GetEntityCount(), 0u);
    EXPECT_EQ(A2dMgr_GetSlot(40)->priority, 7);  // release keeps the creation values
}

TEST_F(A2dSlotsTest, ASceneThatIsNotLoadedGivesNoEntityAndOneMessage) {
    // An entity there would never end, and whoever waits for its end would wait for ever.
    PrintCapture capture;
    // A caller may try again each frame, so the failure is reported for the first attempt and the
    // next two stay silent.
    for (int attempt = 0; attempt < 3; ++attempt) A2dMgr_CreateSlot(41, 0x20000, 7, 0);
    EXPECT_FALSE(A2dMgr_IsSlotUsed(41));
    EXPECT_TRUE(A2dMgr_IsEnded(41));
    EXPECT_EQ(A2dMgr_GetFrame(41), kA2dEmptySlotFrame);
    int reports = 0;
    // Counts the printed pieces that hold the message. Slot 41 lies in the range of set 3 scene
    // 20, and 20 is 0x14, hence 0x30014.
    for (const std::string& piece : capture.Pieces()) reports += piece.find("a2d: slot 41: scene 0x30014 is not loaded") != std::string::npos;
    EXPECT_EQ(reports, 1) << capture.Text();

    // Once the scene is there the slot plays it, and a later failure is reported again.
    ASSERT_TRUE(InstallSlotScenes());
    A2dMgr_CreateSlot(41, 0x20000, 7, 0);
    EXPECT_TRUE(A2dMgr_IsSlotUsed(41));
    A2dMgr_ReleaseSlot(41);
    // Frees the scene again. The creation that succeeded above has ended the silence for slot 41,
    // so the same failure is printed once more.
    a2d::FreeDatabase();
    capture.Clear();
    A2dMgr_CreateSlot(41, 0x20000, 7, 0);
    EXPECT_FALSE(A2dMgr_IsSlotUsed(41));
    EXPECT_NE(capture.Text().find("slot 41:"), std::string::npos) << capture.Text();

    // A new slot table reports it afresh.
    A2dMgr_InitSlots();
    capture.Clear();
    A2dMgr_CreateSlot(41, 0x20000, 7, 0);
    EXPECT_NE(capture.Text().find("slot 41:"), std::string::npos) << capture.Text();
}

TEST_F(A2dSlotsTest, PlayRangesRunEitherWay) {
    ASSERT_TRUE(InstallSlotScenes());
    A2dMgr_CreateSlot(40, 0x20000, 7, 0);
    // Given from high to low, the range plays backwards: the frame begins at 30, while the start
    // frame is the lower end, 10.
    A2dMgr_PlayFrames(40, 30, 10);
    EXPECT_TRUE(A2dMgr_IsReverse(40));
    EXPECT_EQ(A2dMgr_GetFrame(40), 30.0f);
    EXPECT_EQ(A2dMgr_GetStartFrame(40), 10.0f);
    A2dMgr_PlayFrames(40, 5, 25);
    EXPECT_FALSE(A2dMgr_IsReverse(40));
    EXPECT_EQ(A2dMgr_GetFrame(40), 5.0f);
    A2dMgr_SetFrame(40, 15);
    // PlayTo runs from the current frame to the target. From 15 to 2 is downwards, so the slot
    // plays in reverse, stays at 15 for now and has 2 as its lower end.
    A2dMgr_PlayTo(40, 2);
    EXPECT_TRUE(A2dMgr_IsReverse(40));
    EXPECT_EQ(A2dMgr_GetFrame(40), 15.0f);
    EXPECT_EQ(A2dMgr_GetStartFrame(40), 2.0f);
    A2dMgr_SetSpeed(40, 3);
    A2dMgr_SetLoop(40, true);
    A2dMgr_SetPause(40, true);
    EXPECT_EQ(A2dMgr_GetSpeed(40), 3.0f);
    EXPECT_TRUE(A2dMgr_IsLoop(40));
    EXPECT_TRUE(A2dMgr_IsPaused(40));
}

TEST_F(A2dSlotsTest, MarkerPlaysRepeatedWithTheSameIdsDoNothing) {
    ASSERT_TRUE(InstallSlotScenes());
    A2dMgr_CreateSlot(40, 0x20000, 7, 0);
    A2dMgr_PlayMarkers(40, 1, 2);
    EXPECT_EQ(A2dMgr_GetStartFrame(40), 12.0f);
    EXPECT_EQ(A2dMgr_GetEndFrame(40), 30.0f);
    EXPECT_EQ(A2dMgr_GetFrame(40), 12.0f);
    // Frame 20 lies inside the range 12 to 30, so a repeated call that restarted the play would
    // show as a jump back to 12.
    A2dMgr_SetFrame(40, 20);
    A2dMgr_PlayMarkers(40, 1, 2);
    EXPECT_EQ(A2dMgr_GetFrame(40), 20.0f);
    A2dMgr_PlayToMarker(40, 2);  // differs from nothing: the end marker already is 2
    EXPECT_EQ(A2dMgr_GetStartFrame(40), 12.0f);
    // Playing to a marker has no start marker, so that id becomes -1 and only the end marker is
    // remembered.
    A2dMgr_PlayToMarker(40, 1);
    EXPECT_EQ(A2dMgr_GetStartMarker(40), -1);
    EXPECT_EQ(A2dMgr_GetEndMarker(40), 1);
    EXPECT_TRUE(A2dMgr_IsReverse(40));  // from 20 down to 12
    // Playing by frames leaves the remembered marker ids alone. The next call finds its id already
    // there and returns, so the end stays at 50 and does not go back to marker 1.
    A2dMgr_PlayFrames(40, 0, 50);
    A2dMgr_PlayToMarker(40, 1);  // moved since, but the same id: nothing
    EXPECT_EQ(A2dMgr_GetEndFrame(40), 50.0f);
    EXPECT_EQ(A2dMgr_GetMarkerFrame(40, 2), 30.0f);
}

TEST_F(A2dSlotsTest, PositionAndScaleOfAnEmptySlotAreKeptButNotGivenToTheEntity) {
    ASSERT_TRUE(InstallSlotScenes());
    A2dMgr_SetPosition(40, 300, 200, 9);
    A2dMgr_SetScale(40, 2, 3, 4);
    // Starts at -1 so that a component the call leaves unwritten would be noticed.
    float position[3] = {-1, -1, -1};
    A2dMgr_GetPosition(40, position);
    EXPECT_EQ(position[0], 300.0f);
    EXPECT_EQ(position[1], 200.0f);
    // The depth of 9 is not given back: reading a position answers 0 for the third component, with
    // or without an entity.
    EXPECT_EQ(position[2], 0.0f);
    EXPECT_EQ(A2dMgr_GetSlot(40)->scale[1], 3.0f);
    A2dMgr_CreateSlot(40, 0x20000, 7, 0);
    A2dMgr_GetPosition(40, position);
    // The new entity starts from its own defaults, position 0 and scale 1, and not from the values
    // kept while the slot was empty.
    EXPECT_EQ(position[0], 0.0f);
    EXPECT_EQ(a2d::EntityGetScale(40)[0], 1.0f);
    A2dMgr_SetPosition(40, 5, 6, 7);
    A2dMgr_GetPosition(40, position);
    EXPECT_EQ(position[1], 6.0f);
    EXPECT_EQ(position[2], 0.0f);
    // With an entity present the position goes to the entity alone, and the slot's own record
    // still holds the earlier 300.
    EXPECT_EQ(A2dMgr_GetSlot(40)->position[0], 300.0f);
    // 0x1FF is 511 and must come out as 1, not as 511 / 255, about 2. The third value is 51 / 255
    // = 0.2.
    A2dMgr_SetColorBytes(40, 0x1FF, 0, 51, 255);
    EXPECT_FLOAT_EQ(a2d::EntityGetColor(40)[0], 1.0f);
    EXPECT_FLOAT_EQ(a2d::EntityGetColor(40)[2], 0.2f);
}

TEST_F(A2dSlotsTest, ResetClearsEverySlotToItsResetValues) {
    ASSERT_TRUE(InstallSlotScenes());
    A2dMgr_CreateSlot(40, 0x10000, 3, 0);
    A2dMgr_AttachSprite(41, 5, 6);
    A2dMgr_ResetAllSlots();
    EXPECT_EQ(a2d::GetEntityCount(), 0u);
    const A2dSlot* slot = A2dMgr_GetSlot(40);
    EXPECT_EQ(slot->flags, 0u);
    // The reset value is 7, not the 3 given at creation; releasing a slot, in contrast, keeps the
    // creation values.
    EXPECT_EQ(slot->priority, 7);
    EXPECT_EQ(A2dMgr_GetSlot(41)->sprite, -1);
    A2dMgr_InitSlots();
    // Initialising and resetting leave different flags: 0x20000 after the one, 0 after the other.
    EXPECT_EQ(A2dMgr_GetSlot(40)->flags, 0x20000u);
}

TEST_F(A2dSlotsTest, TheStepPlacesAttachedSprites) {
    ASSERT_TRUE(InstallSlotScenes());
    const int32_t display = GetDisplayLayout();
    // Slot 100 has no entity: its position is in layout-12 coordinates.
    A2dMgr_SetPosition(100, 740, 360, 0);
    A2dMgr_AttachSprite(100, static_cast<int32_t>(Sprite(2)), kSprFlipX);
    // Slot 73 plays layer 10: its sprite follows the layer's anchor.
    A2dMgr_CreateSlot(73, 0x20000, 7, 0);
    A2dMgr_AttachSprite(73, static_cast<int32_t>(Sprite(1)), 0);
    // The step brings each sprite up to date and queues it. Slot 100 was attached first, yet slot
    // 73 comes first in the bucket because slots are visited in rising order.
    A2dMgr_Step();
    const auto sprites = Queued(0, 7);
    ASSERT_EQ(sprites.size(), 2u);
    const SpriteDrawFields& placed = sprites[0]->GetFields();
    // The layer's anchor 3 is taken off and its position 10 added, so the anchor point itself
    // lands on 3 - 3 + 10 = 10.
    EXPECT_FLOAT_EQ(placed.translation.x, 10.0f);  // M' (3, 0) with M' = T(10) T(-3)
    // The layer's opacity of 0.5 gives 0.5 * 255 = 127.5, cut to 127; the colour channels are not
    // dimmed.
    EXPECT_EQ(placed.colour.a, 127);
    EXPECT_EQ(placed.colour.r, 255);
    EXPECT_EQ(placed.layout, 13);
    // The step also copies the layer's place and opacity into the slot's record; nothing in this
    // test set them on slot 73.
    EXPECT_FLOAT_EQ(A2dMgr_GetSlot(73)->position[0], 10.0f);
    EXPECT_FLOAT_EQ(A2dMgr_GetSlot(73)->opacity, 0.5f);
    const SpriteDrawFields& free = sprites[1]->GetFields();
    EXPECT_EQ(free.flags, kSprFlipX);
    EXPECT_EQ(free.layout, display);
    // On a display other than layout 12 the coordinates grow by 1.5: 740 becomes 1110 and 360
    // becomes 540.
    EXPECT_FLOAT_EQ(free.translation.x, display == 12 ? 740.0f : 1110.0f);
    EXPECT_FLOAT_EQ(free.translation.y, display == 12 ? 360.0f : 540.0f);
    EXPECT_EQ(SpriteIndex(sprites[1]), 2);
}

// The step visits the slots with a sprite in slot order, across the words of its set, and
// leaves out every slot whose sprite went: detached, released, reset or a new table.
TEST_F(A2dSlotsTest, TheStepQueuesExactlyTheSlotsWithASpriteInSlotOrder) {
    ASSERT_TRUE(InstallSlotScenes());
    // None of these slots has an entity, so the slot's own position places the sprite. Using the
    // slot number as x lets the queue tell which slot each sprite came from.
    const auto attach = [](std::initializer_list<int32_t> slots) {
        for (int32_t slot : slots) {
            A2dMgr_SetPosition(slot, static_cast<float>(slot), 0, 0);
            A2dMgr_AttachSprite(slot, static_cast<int32_t>(Sprite(1)), 0);
        }
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        std::vector<int32_t> queued;
    };
    // Each case changes what the one before it left, so their order matters: detaching 64, for
    // example, relies on the six slots attached in the first case. 63, 64 and 65 lie around a
    // word's edge.
    const Case cases[] = {
        {"first, last and across words", [&] { attach({773, 0, 64, 63, 65, 200}); }, {0, 63, 64, 65, 200, 773}},
        {"a sprite detached", [] { A2dMgr_AttachSprite(64, -1, 0); }, {0, 63, 65, 200, 773}},
        {"a slot released", [] { A2dMgr_ReleaseSlot(773); }, {0, 63, 65, 200}},
        {"every slot released", [] { A2dMgr_ReleaseAllSlots(); }, {}},
        {"attached again", [&] { attach({5, 700}); }, {5, 700}},
        {"every slot reset", [] { A2dMgr_ResetAllSlots(); }, {}},
        {"attached after the reset", [&] { attach({9}); }, {9}},
        {"a new table", [] { A2dMgr_InitSlots(); }, {}},
    };
    for (const Case& c : cases) {
        c.change();
        // The step adds to the queues and does not empty them, so sprites of the case before would
        // be counted again.
        SprMgr_ClearQueues();
        A2dMgr_Step();
        std::vector<int32_t> queued;
        for (const auto* sprite : Queued(0, 7)) {
            const float x = sprite->GetFields().translation.x;
            const int32_t display = GetDisplayLayout();
            // Undoes the display's scaling to get the slot number back: 773 is queued at 1159.5,
            // and 1159.5 / 1.5 is 773. Rounding absorbs float error.
            queued.push_back(static_cast<int32_t>(std::lround(display == 12 ? x : x / 1.5f)));
        }
        EXPECT_EQ(queued, c.queued) << c.what;
    }
}

}  // namespace
