// A running camera control manager for tests: a bank folder with camera motions, the camera
// table on a 1920 x 1080 display mode, the script manager, the pause manager and the frame
// timer on a stepping counter, and the manager under a root task.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scenegfx/math/ka_math_types.h"
#include "support/framework/stepping_counter.h"
#include "support/game/bank_fixture.h"

class CCamCtrlMgr;
class CabinetModeView;
class KaCamera;
class MlTask;
class MlTaskSystem;

namespace testsupport {

// x, y and z of a vector within tol.
void ExpectNear3(const KaVector& got, float x, float y, float z, const std::string& label, float tol = 1e-3f);

class CamCtrlRig {
public:
    CamCtrlRig();
    ~CamCtrlRig();
    CamCtrlRig(const CamCtrlRig&) = delete;
    CamCtrlRig& operator=(const CamCtrlRig&) = delete;

    // Writes the bank with one "KCAM" entry per motion image and loads it. A loaded bank is freed
    // first, which resident banks refuse: reload only banks of the non-resident classes.
    void LoadBank(int32_t bank, const std::vector<std::vector<uint8_t>>& motions);
    // Writes and loads a bank of ready-made entries.
    void LoadEntries(int32_t bank, const BankLists& lists);
    // One game frame: the clock moves on by 1/60 s and the frame timer ticks (delta 1.0, times
    // GameSpeed for the game-speed delta), the camera motion advances, then the manager's Main runs.
    void Frame();
    // The timer tick and the advance alone.
    void Tick();

    // A mode controller in the game mode (no mode task), for what runs only there.
    void EnterGameMode();
    SteppingCounter& Counter() { return m_Counter; }

    CCamCtrlMgr* Mgr() const { return m_Mgr; }
    KaCamera* Camera() const;
    KaVector Position() const;
    KaVector Target() const;
    KaVector Up() const;

private:
    // Reads do not move the clock: each frame lasts exactly its advance.
    SteppingCounter m_Counter{0};
    BankFolder m_Folder;
    std::unique_ptr<MlTaskSystem> m_Tasks;
    std::unique_ptr<MlTaskSystem> m_ModeTasks;
    std::unique_ptr<CabinetModeView> m_ModeView;
    MlTask* m_Root = nullptr;
    CCamCtrlMgr* m_Mgr = nullptr;
};

}  // namespace testsupport
