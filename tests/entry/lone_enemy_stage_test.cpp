// The real program under auto play with a stage script of its own in place of the sample set's
// first stage: soldiers brought on one at a time in front of the camera, placed and set moving
// with nothing else on the stage (no attack mark, no wave around them), are each shot down by auto
// play, the second kind of soldier as well as the first.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/frame_timer.h"
#include "program_run.h"
#include "stage_run.h"

namespace {

namespace fs = std::filesystem;
using namespace entrytest;

constexpr std::chrono::seconds kLoneEnemyLimit{300};

struct LoneSoldier {
    int id;
    int type;
    float x;  // placed at (x, 0, -6)
};

const LoneSoldier kLoneSoldiers[] = {
    {41, 3, 0.0f},
    {42, 3, 1.5f},
    {43, 1, 0.0f},
    {44, 3, -1.5f},
};

// Each soldier alone: the stage camera's first move started again (the camera does not wander off
// between them), the soldier placed and set moving, at most 300 frames to fall.
std::string LoneSoldiersScript() {
    std::string script =
        "print('stage1: start')\n"
        "UISetPlayerInfoDisp(true)\n"
        "local function Lone(id, kind, x)\n"
        "  CameraSetMotion(BANK_Stage1, 5, true, 0)\n"
        "  EnemyCreate(id, kind)\n"
        "  EnemySetPos(id, x, 0, -6)\n"
        "  EnemySetState(id, EFS_MOVING)\n"
        "  local frame = 0\n"
        "  while EnemyIsCreated(id) and EnemyGetHP(id) > 0 and frame < 300 do coroutine.yield() frame = frame + 1 end\n"
        "  print('lone: ' .. id .. ' state ' .. EnemyGetState(id) .. ' after ' .. frame .. ' frames')\n"
        "  for i = 1, 60 do coroutine.yield() end\n"
        "  if EnemyIsCreated(id) then EnemyRemove(id) end\n"
        "end\n"
        // Past the players' entry invincibility.
        "for i = 1, 30 do coroutine.yield() end\n";
    for (const LoneSoldier& soldier : kLoneSoldiers)
        script += "Lone(" + std::to_string(soldier.id) + ", " + std::to_string(soldier.type) + ", " +
                  std::to_string(soldier.x) + ")\n";
    script += "print('stage1: end')\nSendSignal(SIGNAL_SCENE_ENDED)\n";
    return script;
}

TEST(LoneEnemyStage, EachSoldierPlacedAloneAndSetMovingIsShotDown) {
    StageRunFolder run("lone_enemy_stage");
    ASSERT_TRUE(run.Prepare());
    std::ofstream(run.Program() / "fs/script/Stage1.lua", std::ios::binary | std::ios::trunc) << LoneSoldiersScript();
    std::ofstream(run.Program() / "fs/script/Stage4.lua", std::ios::binary | std::ios::trunc)
        << "print('stage4: start')\nfor i = 1, 10 do coroutine.yield() end\nprint('stage4: end')\n"
           "SendSignal(SIGNAL_SCENE_ENDED)\n";
    const StageRunResult result =
        RunStageOne(run, {{kFixedStepVariable, "1"}, {"SDL_VIDEODRIVER", "dummy"}}, kLoneEnemyLimit);
    ASSERT_FALSE(result.timedOut) << result.log.substr(result.log.size() > 4000 ? result.log.size() - 4000 : 0);
    EXPECT_TRUE(WIFEXITED(result.status) && WEXITSTATUS(result.status) == 0) << "status " << result.status << "\n"
                                                                             << result.terminal;
    const std::vector<std::string> lines = Lines(result.log);
    int64_t at = FindLine(lines, "stage1: start", 0);
    ASSERT_GE(at, 0) << result.log;
    for (const LoneSoldier& soldier : kLoneSoldiers) {
        SCOPED_TRACE("soldier " + std::to_string(soldier.id) + " of type " + std::to_string(soldier.type));
        const std::string id = std::to_string(soldier.id);
        const int64_t created = FindLine(lines, "enemy created: id " + id + " type " + std::to_string(soldier.type) + " ", at);
        const int64_t defeated = FindLine(lines, "enemy defeated: id " + id + " type ", at);
        const int64_t over = FindLine(lines, "lone: " + id + " ", at);
        EXPECT_GE(created, 0);
        EXPECT_GT(defeated, created) << "not shot down: " << (over >= 0 ? lines[static_cast<size_t>(over)] : "");
        if (over > at) at = over;
    }
    EXPECT_GE(FindLine(lines, "stage1: end", at), 0);
    EXPECT_TRUE(ShowsNoCommonRunFault(result.log, result.terminal));
}

}  // namespace
