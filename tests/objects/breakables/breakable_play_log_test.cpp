// The automated-test mode's lines for props: a prop that shots bring to 0 HP logs its break once,
// the glass its crack on the fifth hit; outside the mode nothing is logged.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/exec_options.h"
#include "datakit/col_writer.h"
#include "objects/breakables/breakable_obj_mgr_entries.h"
#include "support/framework/print_capture.h"
#include "support/objects/breakable_rig.h"
#include "support/platform/win32/temp_dir.h"

namespace {

using testsupport::BreakableRig;

// Sets the program-wide options for one block and restores the empty ones on leaving, even when a
// failed ASSERT returns early from the test.
class TestModeScope {
public:
    explicit TestModeScope(bool on) {
        const char* const argv[] = {"game", "-JENKINS_TEST_MODE"};
        // The first argument is the program's name, so the switch is the second. Switching the
        // mode off parses no arguments at all.
        ParseExecOptions(on ? 2 : 0, on ? argv : nullptr);
    }
    ~TestModeScope() { ParseExecOptions(0, nullptr); }
};

// The type serves as the name of the difficulty table and must match the name inside the expected
// line. Each add function uses id 7, which that line also contains.
struct PropCase {
    const char* type;
    std::function<void()> add;
    float shotX, shotY;  // where a shot along -z meets the prop's body (the
                         // rig's wood model has its node 2 at x -2)
    const char* line;
};

TEST(BreakablePlayLog, AShotDownPropLogsItsBreakOnceUnderTheAutomatedTestModeOnly) {
    const PropCase cases[] = {
        {"BreakableCrate", [] { BreakableObjMgr_AddCrate(7, 0, 0, 0); }, 0.0f, 0.75f, "breakable 7 (BreakableCrate) broken\n"},
        {"BreakableStoneSmall", [] { BreakableObjMgr_AddSmallSoilStone(7, 0, 0, 0); }, 0.0f, 0.1f,
         "breakable 7 (BreakableStoneSmall) broken\n"},
        {"BreakableWood", [] { BreakableObjMgr_AddWood(7, 0, 0, 0); }, -2.0f, 0.0f,
         "breakable 7 (BreakableWood) broken\n"},
    };
    for (const PropCase& c : cases) {
        for (const bool testMode : {true, false}) {
            SCOPED_TRACE(std::string(c.type) + (testMode ? " in the test mode" : " in play"));
            // Declared before the rig, so the mode is set before the prop is made and lasts until
            // the rig is gone.
            TestModeScope mode(testMode);
            BreakableRig rig;
            // Gives 13 HP at start level 3. The first two shots of 4 ask for 8, and all four
            // together for 16, so the break falls after the silent check and within the shots
            // fired here.
            rig.DifficultyTable(c.type, 10.0f, 10.0f, 100);
            c.add();
            rig.Frame();
            testsupport::PrintCapture print;
            ASSERT_TRUE(rig.ShootProp(c.shotX, c.shotY, 0, 4.0f));
            ASSERT_TRUE(rig.ShootProp(c.shotX, c.shotY, 0, 4.0f));
            EXPECT_EQ(print.Text().find("breakable"), std::string::npos) << "logged before its HP ran out";
            ASSERT_TRUE(rig.ShootProp(c.shotX, c.shotY, 0, 4.0f));
            rig.ShootProp(c.shotX, c.shotY, 0, 4.0f);  // a broken prop may have left the line of fire
            std::string logged;
            // Keeps only the pieces about props and joins them, so other output does not matter,
            // while a second break line would make the text differ from the expected one.
            for (const std::string& piece : print.Pieces())
                if (piece.find("breakable") != std::string::npos) logged += piece;
            EXPECT_EQ(logged, testMode ? c.line : "");
        }
    }
}

TEST(BreakablePlayLog, TheGlassLogsItsCrackOnTheFifthPlayerHit) {
    testsupport::TempDir dir;
    testsupport::CurrentDirScope cwd(dir.Path());
    // Has to be written before the glass is added with variant 1, which reads the file ending in
    // A. Without it the pane could not be hit.
    dir.Write("fs/collision/ZEZ2_O_O_St1_YM_WindowGlass_A.col",
              testsupport::BuildColFile(testsupport::ColFileDesc(
                  {{48, {{0, 0, 0, 1, 0, 0, 0, 1, 0}, {1, 0, 0, 1, 1, 0, 0, 1, 0}}}})));
    TestModeScope mode(true);
    BreakableRig rig;
    BreakableObjMgr_AddGlass(3, 0, 0, 0, 0, 0, 0, 1);
    rig.Frame();
    testsupport::PrintCapture print;
    for (int32_t hit = 1; hit <= 6; ++hit) {
        SCOPED_TRACE(hit);
        // Empties the capture so that the check below sees what this one hit printed.
        print.Clear();
        ASSERT_TRUE(rig.ShootProp(0.5f, 0.5f, 0, 50.0f));
        // Compares two truth values: the line must appear at hit 5 and must be absent at the
        // others, including the sixth, when the pane is already cracked.
        EXPECT_EQ(print.Text().find("breakable 3 (BreakableGlass) cracked\n") != std::string::npos, hit == 5);
    }
}

}  // namespace
