// The stage-script checker's entity book: the entities a running script created, in creation
// order, with the banks each one uses and its mounted equipment. The hook operations report
// misuse through ReportStageScriptIssue and then do what they can, so the script goes on.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "script/check/tracked_entity.h"

class CheckStageScriptBook {
public:
    CheckStageScriptBook() = default;
    ~CheckStageScriptBook() { Clear(); }
    CheckStageScriptBook(const CheckStageScriptBook&) = delete;
    CheckStageScriptBook& operator=(const CheckStageScriptBook&) = delete;

    void Clear();
    int32_t Count() const { return static_cast<int32_t>(m_Entities.size()); }
    const TrackedEntity* At(int32_t index) const;

    void CheckBankLoaded(int32_t bank);
    TrackedEntity* FindEntity(int32_t id, bool quiet);
    TrackedEntity* AddEntity(int32_t id, bool quiet);
    void SetEntityBank(int32_t id, int32_t bank, int32_t slot);
    int32_t AddEquipment(int32_t id, int32_t bank);
    void RemoveEquipment(int32_t id, int32_t index);
    void RemoveEntity(int32_t id);
    void MarkEntityDead(int32_t id);
    bool IsEntityDead(int32_t id);
    void OnBankUnload(int32_t bank);

private:
    TrackedEntity* First(int32_t id);

    std::vector<std::unique_ptr<TrackedEntity>> m_Entities;
};
