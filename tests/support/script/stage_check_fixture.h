// The stage-script checker in a task tree over a temporary fs/script/ folder: configuration
// scripts defining the helpers the checker calls, a bank list for stage 1, a short stage script,
// loaded banks and the gun manager whose game-input record the tests set for menu shots.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/task/ml_task_system.h"
#include "support/game/bank_fixture.h"
#include "support/platform/win32/temp_dir.h"

class CheckStageScriptMgr;
class MlTask;

namespace testsupport {

class StageCheckFixture {
public:
    // configLua is added to the configuration script after the helpers.
    StageCheckFixture(const std::string& stageScript, const std::string& configLua = "");
    ~StageCheckFixture();
    StageCheckFixture(const StageCheckFixture&) = delete;
    StageCheckFixture& operator=(const StageCheckFixture&) = delete;

    CheckStageScriptMgr* Checker() const { return m_Checker; }
    // One frame of the task tree with the script phase after Main.
    void Frame();
    // A press of player 0's trigger at menu layout (1280 x 720) pixel (x, y), then a frame; the
    // next frame releases.
    void Shoot(float x, float y);
    // The same at a pixel of the display mode.
    void ShootAtDisplayPixel(float x, float y);
    // Destroys the checker (its destructor's lines go to the capture).
    void DestroyChecker();
    std::string Text() const { return m_Banks.Text(); }
    void ClearText() { m_Banks.ClearText(); }
    MlTask* Root() const { return m_Root; }

private:
    TempDir m_Dir;
    std::string m_PreviousDir;
    BankFolder m_Banks;
    std::unique_ptr<MlTaskSystem> m_Tasks;
    MlTask* m_Root = nullptr;
    CheckStageScriptMgr* m_Checker = nullptr;
};

}  // namespace testsupport
