/*
 * Logs each hook call under its name with its arguments, then answers with a fixed value. The
 * hooks share one log, so the order across different hooks can be checked too. No hook acts on an
 * earlier call: adding, removing or marking an entity changes no later answer.
 */
#include "support/script/recording_checker.h"

#include <utility>

namespace testsupport {

// Arguments are kept as doubles so that one list type fits all hooks; a 32-bit integer survives
// this exactly, and flags become 1 or 0.
void RecordingChecker::Record(const char* hook, std::vector<double> arguments) {
    m_Calls.push_back({hook, std::move(arguments)});
}

void RecordingChecker::CheckBankLoaded(int32_t bank) { Record("CheckBankLoaded", {double(bank)}); }

// Hands out the same record for every id and never null, so a change made through it also shows
// through AddEntity and Entity().
TrackedEntity* RecordingChecker::FindEntity(int32_t id, bool quiet) {
    Record("FindEntity", {double(id), quiet ? 1.0 : 0.0});
    return &m_Entity;
}

TrackedEntity* RecordingChecker::AddEntity(int32_t id, bool quiet) {
    Record("AddEntity", {double(id), quiet ? 1.0 : 0.0});
    return &m_Entity;
}

void RecordingChecker::SetEntityBank(int32_t id, int32_t bank, int32_t slot) {
    Record("SetEntityBank", {double(id), double(bank), double(slot)});
}

int32_t RecordingChecker::AddEquipment(int32_t id, int32_t bank) {
    Record("AddEquipment", {double(id), double(bank)});
    return 3;
}

void RecordingChecker::RemoveEquipment(int32_t id, int32_t index) {
    Record("RemoveEquipment", {double(id), double(index)});
}

void RecordingChecker::RemoveEntity(int32_t id) { Record("RemoveEntity", {double(id)}); }
void RecordingChecker::MarkEntityDead(int32_t id) { Record("MarkEntityDead", {double(id)}); }

bool RecordingChecker::IsEntityDead(int32_t id) {
    Record("IsEntityDead", {double(id)});
    // True for every id, whether or not MarkEntityDead was called.
    return true;
}

void RecordingChecker::OnBankUnload(int32_t bank) { Record("OnBankUnload", {double(bank)}); }
void RecordingChecker::SetSceneNo(int32_t scene) { Record("SetSceneNo", {double(scene)}); }

int32_t RecordingChecker::GetEnemyTypeBank(int32_t type) {
    Record("GetEnemyTypeBank", {double(type)});
    // Type 7 gives 107 here and 207 from GetArticleTypeBank, so the answer shows both the type
    // passed and the hook asked.
    return 100 + type;
}

int32_t RecordingChecker::GetArticleTypeBank(int32_t type) {
    Record("GetArticleTypeBank", {double(type)});
    return 200 + type;
}

uint64_t RecordingChecker::GetFrameCount() {
    Record("GetFrameCount", {});
    // Needs more than 32 bits: a caller that cut it to 32 would see 0. A double still holds it
    // exactly.
    return uint64_t{1} << 40;
}

double RecordingChecker::GetGameTime() {
    Record("GetGameTime", {});
    // Differs from the 13.25 of GetRealTime, so a mix-up of the two clocks shows; both values are
    // exact in binary.
    return 12.5;
}

double RecordingChecker::GetRealTime() {
    Record("GetRealTime", {});
    return 13.25;
}

int32_t RecordingChecker::GetStageIndex() {
    Record("GetStageIndex", {});
    return 3;
}

int32_t RecordingChecker::GetPartIndex() {
    Record("GetPartIndex", {});
    return 2;
}

}  // namespace testsupport
