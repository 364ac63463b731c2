/*
 * Records what a running script creates, so that later calls can be checked against it. Lookups go
 * through First, which reports nothing, and each operation chooses its own report. An entity heads
 * a linked chain of equipment nodes made with new; whatever drops an entity frees that chain
 * first.
 */
#include "script/check/check_stage_script_book.h"

#include <algorithm>

#include "game/data_mgr.h"
#include "script/check/check_stage_script_report.h"

namespace {

// Reads next before deleting the node that holds it, and leaves the entity with an empty chain, so
// a second call does nothing.
void FreeEquipment(TrackedEntity& entity) {
    TrackedEquipment* equipment = entity.equipment;
    while (equipment != nullptr) {
        TrackedEquipment* next = equipment->next;
        delete equipment;
        equipment = next;
    }
    entity.equipment = nullptr;
}

// A negative bank means "no bank" and is never missing; the -1 of the attack mark passes without a
// query to the data manager.
bool BankMissing(int32_t bank) {
    return bank >= 0 && !DataMgr_IsBankLoaded(bank);
}

}  // namespace

void CheckStageScriptBook::Clear() {
    for (auto& entity : m_Entities) FreeEquipment(*entity);
    m_Entities.clear();
}

const TrackedEntity* CheckStageScriptBook::At(int32_t index) const {
    return index >= 0 && index < Count() ? m_Entities[static_cast<size_t>(index)].get() : nullptr;
}

TrackedEntity* CheckStageScriptBook::First(int32_t id) {
    for (auto& entity : m_Entities)
        if (entity->id == id) return entity.get();
    return nullptr;
}

void CheckStageScriptBook::CheckBankLoaded(int32_t bank) {
    if (BankMissing(bank))
        ReportStageScriptIssue(CHECK_STAGE_SCRIPT_LEVEL_ERROR, CHECK_STAGE_SCRIPT_ACCESS_UNLOADED_BANK, bank, 0, 0);
}

// quiet only lowers the level of the report, which is still sent; an unknown id gives null either
// way.
TrackedEntity* CheckStageScriptBook::FindEntity(int32_t id, bool quiet) {
    TrackedEntity* entity = First(id);
    if (entity == nullptr)
        ReportStageScriptIssue(quiet ? CHECK_STAGE_SCRIPT_LEVEL_SILENT : CHECK_STAGE_SCRIPT_LEVEL_ERROR,
                               CHECK_STAGE_SCRIPT_ACCESS_MISSING_ENTITY, id, 0, 0);
    return entity;
}

TrackedEntity* CheckStageScriptBook::AddEntity(int32_t id, bool quiet) {
    // A reused id replaces the old entity: each entry with that id is reported and dropped, and
    // the new one goes to the end of the list. erase returns the next position, so the iterator
    // advances only when nothing was erased.
    for (auto it = m_Entities.begin(); it != m_Entities.end();) {
        if ((*it)->id != id) {
            ++it;
            continue;
        }
        ReportStageScriptIssue(quiet ? CHECK_STAGE_SCRIPT_LEVEL_SILENT : CHECK_STAGE_SCRIPT_LEVEL_ERROR,
                               CHECK_STAGE_SCRIPT_ENTITY_EXISTS, id, 0, 0);
        FreeEquipment(**it);
        it = m_Entities.erase(it);
    }
    auto entity = std::make_unique<TrackedEntity>();
    entity->id = id;
    m_Entities.push_back(std::move(entity));
    // The entity sits on the heap behind its unique_ptr, so this pointer survives growth of the
    // vector, until the entity is replaced, removed or cleared.
    return m_Entities.back().get();
}

// The bank is tested before the entity, so a call with both wrong reports the bank alone. A
// negative bank passes and is stored, which empties the slot.
void CheckStageScriptBook::SetEntityBank(int32_t id, int32_t bank, int32_t slot) {
    if (BankMissing(bank)) {
        ReportStageScriptIssue(CHECK_STAGE_SCRIPT_LEVEL_ERROR, CHECK_STAGE_SCRIPT_ACCESS_UNLOADED_BANK, bank, 0, 0);
        return;
    }
    TrackedEntity* entity = First(id);
    if (entity == nullptr) {
        ReportStageScriptIssue(CHECK_STAGE_SCRIPT_LEVEL_ERROR, CHECK_STAGE_SCRIPT_ACCESS_MISSING_ENTITY, id, 0, 0);
        return;
    }
    // A slot out of range is ignored without a report.
    if (slot >= 0 && slot < TRACKED_ENTITY_BANK_SLOTS) entity->banks[slot] = bank;
}

int32_t CheckStageScriptBook::AddEquipment(int32_t id, int32_t bank) {
    if (BankMissing(bank)) {
        ReportStageScriptIssue(CHECK_STAGE_SCRIPT_LEVEL_ERROR, CHECK_STAGE_SCRIPT_ACCESS_UNLOADED_BANK, bank, 0, 0);
        return -1;
    }
    TrackedEntity* entity = First(id);
    if (entity == nullptr) {
        ReportStageScriptIssue(CHECK_STAGE_SCRIPT_LEVEL_ERROR, CHECK_STAGE_SCRIPT_ACCESS_MISSING_ENTITY, id, 0, 0);
        return -1;
    }
    // tail points at the link to fill: the entity's own head for an empty chain, otherwise the
    // last node's next. Appending therefore needs no special first case.
    TrackedEquipment** tail = &entity->equipment;
    int32_t index = 0;
    while (*tail != nullptr) {
        // The new index is the last node's plus one, not the length. From 0, 1, 2, removing 1
        // makes the next index 3, while removing 2 makes it 2 again; an emptied chain restarts at
        // 0.
        index = (*tail)->index + 1;
        tail = &(*tail)->next;
    }
    *tail = new TrackedEquipment{index, bank, nullptr};
    return index;
}

void CheckStageScriptBook::RemoveEquipment(int32_t id, int32_t index) {
    TrackedEntity* entity = First(id);
    if (entity == nullptr) return;
    // Walks the links rather than the nodes, so the head and a middle node are unlinked the same
    // way. The return after the delete matters, as link would otherwise be followed through the
    // removed node's neighbours to the warning below.
    for (TrackedEquipment** link = &entity->equipment; *link != nullptr; link = &(*link)->next) {
        if ((*link)->index != index) continue;
        TrackedEquipment* removed = *link;
        *link = removed->next;
        delete removed;
        return;
    }
    ReportStageScriptIssue(CHECK_STAGE_SCRIPT_LEVEL_WARNING, CHECK_STAGE_SCRIPT_ACCESS_MISSING_EQUIPMENT, index, id,
                           0);
}

void CheckStageScriptBook::RemoveEntity(int32_t id) {
    for (auto& entity : m_Entities)
        if (entity->id == id) FreeEquipment(*entity);
    std::erase_if(m_Entities, [id](const std::unique_ptr<TrackedEntity>& entity) { return entity->id == id; });
}

void CheckStageScriptBook::MarkEntityDead(int32_t id) {
    if (TrackedEntity* entity = First(id)) entity->dead = true;
}

// An unknown id counts as dead, so a removed entity answers the same as one marked dead.
bool CheckStageScriptBook::IsEntityDead(int32_t id) {
    const TrackedEntity* entity = First(id);
    return entity == nullptr || entity->dead;
}

void CheckStageScriptBook::OnBankUnload(int32_t bank) {
    // Empty slots hold -1: an unload of "no bank" is nobody's.
    if (bank < 0) return;
    for (const auto& entity : m_Entities) {
        // An entity is reported once however many of its slots hold the bank, but each piece of
        // equipment is reported separately: two slots and two pieces with the same bank give three
        // reports.
        if (std::find(std::begin(entity->banks), std::end(entity->banks), bank) != std::end(entity->banks))
            ReportStageScriptIssue(CHECK_STAGE_SCRIPT_LEVEL_ERROR, CHECK_STAGE_SCRIPT_UNLOAD_USED_BY_ENTITY, bank,
                                   entity->id, 0);
        for (const TrackedEquipment* equipment = entity->equipment; equipment != nullptr; equipment = equipment->next)
            if (equipment->bank == bank)
                ReportStageScriptIssue(CHECK_STAGE_SCRIPT_LEVEL_ERROR, CHECK_STAGE_SCRIPT_UNLOAD_USED_BY_EQUIPMENT,
                                       bank, equipment->index, entity->id);
    }
}
