// A scene for the enemy script entries: the script and scene managers (with the enemy manager),
// a bank of two path motions and the recording script form for the types kFormType and
// kOtherFormType. Enemies come from the entries themselves, found back through the manager.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/task/ml_task_system.h"
#include "support/enemy/script_form.h"
#include "support/game/bank_fixture.h"
#include "support/scene/entity_fixture.h"

class Enemy;

namespace testsupport {

class EnemyScriptTest : public EntityTest {
protected:
    static constexpr int32_t kFormType = 2;
    static constexpr int32_t kOtherFormType = 5;
    static constexpr int32_t kMotionBank = 41;

    void SetUp() override;
    void TearDown() override;
    // The scene manager and with it the enemy manager go; the script manager stays.
    void DropManagers();
    // Created through the entry without path; the test holds a reference until tear-down.
    Enemy* Create(int32_t id, int32_t type = kFormType);
    static ScriptForm* Form(Enemy* enemy);
    // Motion 0 (10 frames) and motion 1 (24 frames) of kMotionBank.
    static KaMotion* BankMotionAt(int32_t index);
    void Frame();
    std::string Printed() const { return m_Folder->Text(); }
    void ClearPrinted() { m_Folder->ClearText(); }

    std::unique_ptr<BankFolder> m_Folder;
    std::unique_ptr<MlTaskSystem> m_Tasks;
    std::vector<Enemy*> m_Kept;
};

}  // namespace testsupport
