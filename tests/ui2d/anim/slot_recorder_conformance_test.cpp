// The UI tests' slot recorder must keep slot state exactly as the real slots do: one call script
// runs on both, over a written 2D animation set, and every observable is compared after each step.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "anim_fixture.h"
#include "framework/task/ml_task_system.h"
#include "support/ui/slot_recorder.h"
#include "ui2d/anim/a2d_manager.h"
#include "ui2d/anim/a2d_slot_layer.h"
#include "ui2d/anim/a2d_slots.h"
#include "ui2d/anim/aet_database.h"
#include "ui2d/sprite/spr_mgr.h"

using namespace testsupport;

namespace {

// Slot 40 carries most of the script, 41 the looping and pausing, and 42 is given a position
// before it is created.
constexpr int32_t kConformanceSlots[] = {40, 41, 42};

class SlotRecorderConformanceTest : public animtest::AnimTest {
protected:
    // Slots 40-70 play set 3 scene 20, whose layer 10 runs frames 0 to 59.
    bool InstallSlotScene() {
        // Writes one "slot layer" line for every slot. Slots outside 40 to 70 get layer 5000,
        // which the scene does not contain. The table is written before A2dMgr_InitSlots and the
        // database before a2d::InitDatabase, so that both files are in place by then.
        std::ostringstream table;
        for (int32_t slot = 0; slot < kA2dSlotCount; ++slot) table << slot << ' ' << (slot >= 40 && slot <= 70 ? 10 : 5000) << '\n';
        m_Dir.Write("fs/auth2d/slot_layers.txt", table.str());
        A2dMgr_InitSlots();
        WriteDatabase({{3, "SET_3", "aet_3.farc", 0, {{20, "S20"}}}});
        WriteSet("aet_3.farc", BuildAetBin({animtest::OneVideoScene()}).bytes);
        a2d::InitDatabase();
        LoadSet(3);
        return a2d::IsSetLoaded(3);
    }

    // Every observable of the slots on both layers; the first difference, or "" when none.
    static std::string Difference(const SlotRecorder& recorder) {
        std::ostringstream out;
        for (int32_t slot : kConformanceSlots) {
            const RecordedSlot& r = recorder.Slot(slot);
            if (r.used != A2dMgr_IsSlotUsed(slot)) out << slot << " used ";
            // An empty slot has no further state to compare, so only its used flag counts.
            if (!r.used) continue;
            // Floats are compared exactly on purpose: the recorder has to do the same arithmetic
            // as the real slots, not merely come close.
            if (r.frame != A2dMgr_GetFrame(slot)) out << slot << " frame " << r.frame << " vs " << A2dMgr_GetFrame(slot) << ' ';
            if (r.start != A2dMgr_GetStartFrame(slot)) out << slot << " start ";
            if (r.end != A2dMgr_GetEndFrame(slot)) out << slot << " end ";
            if (r.ended != A2dMgr_IsEnded(slot)) out << slot << " ended ";
            if (r.reverse != A2dMgr_IsReverse(slot)) out << slot << " reverse ";
            // The recorder keeps the loop setting as bit 0x10000 of its flags, the same bit the
            // script passes to CreateSlot.
            if (((r.flags & 0x10000u) != 0) != A2dMgr_IsLoop(slot)) out << slot << " loop ";
            if (r.paused != A2dMgr_IsPaused(slot)) out << slot << " pause ";
            if (r.speed != A2dMgr_GetSpeed(slot)) out << slot << " speed ";
            if (r.priority != A2dMgr_GetPriority(slot)) out << slot << " priority ";
            float position[3];
            A2dMgr_GetPosition(slot, position);
            // Only x and y are compared; z is left out.
            if (r.position[0] != position[0] || r.position[1] != position[1]) out << slot << " position ";
        }
        return out.str();
    }
};

}  // namespace

TEST_F(SlotRecorderConformanceTest, OneCallScriptGivesTheSameSlotsOnTheRecorderAndTheRealLayer) {
    ASSERT_TRUE(InstallSlotScene());
    A2dSlotLayer* real = A2dSlotLayer_Get();
    SlotRecorder recorder;
    // The recorder loads no scene, so it must be told the 0 to 59 range that the real slots take
    // from layer 10.
    recorder.SetSceneRange(40, 0.0f, 59.0f);
    recorder.SetSceneRange(41, 0.0f, 59.0f);
    recorder.SetSceneRange(42, 0.0f, 59.0f);
    // Declared in order of dependence, so that the manager is destroyed before its root task, and
    // the root before the task system.
    MlTaskSystem tasks;
    MlTask root(&tasks);
    a2d::TaskA2dManager manager(&root);

    struct Step {
        const char* name;
        std::function<void(A2dSlotLayer&)> call;
        int32_t frames;  // real frames to advance afterwards
    };
    // State carries over from step to step, so the order matters. "play range" can go from 5 to
    // about 15 in 10 frames, and 4 more at speed 2 pass the end at 20, which leaves "past the end"
    // to check a finished slot. "loop wraps" runs 7 frames over a range of 0 to 4. "place empty"
    // positions slot 42 while it is unused, and "create placed" shows whether both sides treat
    // that position alike. The final 70 frames outlast the whole scene.
    const Step script[] = {
        {"create stop", [](A2dSlotLayer& s) { s.CreateSlot(40, 0x20000, 7, 0); }, 0},
        {"create loop", [](A2dSlotLayer& s) { s.CreateSlot(41, 0x10000, 29, 0); }, 3},
        {"create busy", [](A2dSlotLayer& s) { s.CreateSlot(40, 0x10000, 3, 0); }, 0},
        {"play range", [](A2dSlotLayer& s) { s.PlayFrames(40, 5.0f, 20.0f); }, 10},
        {"speed", [](A2dSlotLayer& s) { s.SetSpeed(40, 2.0f); }, 4},
        {"past the end", [](A2dSlotLayer&) {}, 3},
        {"reverse", [](A2dSlotLayer& s) { s.PlayFrames(40, 29.0f, 0.0f); }, 16},
        {"play on", [](A2dSlotLayer& s) { s.PlayTo(40, 50.0f); }, 30},
        {"loop wraps", [](A2dSlotLayer& s) { s.PlayFrames(41, 0.0f, 4.0f); }, 7},
        {"pause", [](A2dSlotLayer& s) { s.SetPause(41, true); }, 5},
        {"unpause", [](A2dSlotLayer& s) { s.SetPause(41, false); }, 2},
        {"stop looping", [](A2dSlotLayer& s) { s.SetLoop(41, false); }, 0},
        {"set frame", [](A2dSlotLayer& s) { s.SetFrame(40, 12.0f); }, 1},
        {"place", [](A2dSlotLayer& s) { s.SetPosition(40, 100.0f, 50.0f, 0.0f); }, 0},
        {"place empty", [](A2dSlotLayer& s) { s.SetPosition(42, 7.0f, 8.0f, 0.0f); }, 0},
        {"create placed", [](A2dSlotLayer& s) { s.CreateSlot(42, 0x20000, 7, 0); }, 2},
        {"release", [](A2dSlotLayer& s) { s.ReleaseSlot(40); }, 1},
        {"recreate", [](A2dSlotLayer& s) { s.CreateSlot(40, 0x20000, 25, 0); }, 70},
    };
    for (const Step& step : script) {
        step.call(*real);
        step.call(recorder);
        // Both sides move one frame per turn, so they have had the same number of updates when
        // compared.
        for (int32_t i = 0; i < step.frames; ++i) {
            manager.Post();
            recorder.Advance();
        }
        EXPECT_EQ(Difference(recorder), "") << step.name;
        // Asks through the slot layer interface as well, and also for unused slots, which
        // Difference skips.
        for (int32_t slot : kConformanceSlots) {
            EXPECT_EQ(recorder.IsEnded(slot), real->IsEnded(slot)) << step.name << ' ' << slot;
            EXPECT_EQ(recorder.GetFrame(slot), real->GetFrame(slot)) << step.name << ' ' << slot;
        }
    }
    // Only the real slots are released; the recorder's slot 40 is still in use. Its answer for an
    // empty slot is therefore taken from 700, a slot the script never touches.
    for (int32_t slot : kConformanceSlots) real->ReleaseSlot(slot);
    EXPECT_TRUE(real->IsEnded(40));
    EXPECT_EQ(real->GetFrame(40), recorder.GetFrame(700));
}
