// A checker that records which hook was called with which arguments and answers with fixed,
// recognisable values, so tests see what an entry point hands to the checking mode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/check/check_stage_script_mgr.h"
#include "script/check/tracked_entity.h"

namespace testsupport {

class RecordingChecker : public CheckStageScriptChecker {
public:
    struct Call {
        std::string hook;
        std::vector<double> arguments;
    };

    const std::vector<Call>& Calls() const { return m_Calls; }
    // The record FindEntity and AddEntity hand out.
    TrackedEntity& Entity() { return m_Entity; }

    void CheckBankLoaded(int32_t bank) override;
    TrackedEntity* FindEntity(int32_t id, bool quiet) override;
    TrackedEntity* AddEntity(int32_t id, bool quiet) override;
    void SetEntityBank(int32_t id, int32_t bank, int32_t slot) override;
    int32_t AddEquipment(int32_t id, int32_t bank) override;  // 3
    void RemoveEquipment(int32_t id, int32_t index) override;
    void RemoveEntity(int32_t id) override;
    void MarkEntityDead(int32_t id) override;
    bool IsEntityDead(int32_t id) override;  // true
    void OnBankUnload(int32_t bank) override;
    void SetSceneNo(int32_t scene) override;
    int32_t GetEnemyTypeBank(int32_t type) override;    // 100 + type
    int32_t GetArticleTypeBank(int32_t type) override;  // 200 + type
    uint64_t GetFrameCount() override;                  // 1 << 40
    double GetGameTime() override;                      // 12.5
    double GetRealTime() override;                      // 13.25
    int32_t GetStageIndex() override;                   // 3
    int32_t GetPartIndex() override;                    // 2

private:
    void Record(const char* hook, std::vector<double> arguments);

    std::vector<Call> m_Calls;
    TrackedEntity m_Entity;
};

}  // namespace testsupport
