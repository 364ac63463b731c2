/*
 * Queues an effect forester in the current environment and later draws it through a small record
 * linked both ways: the record names the forester and the forester keeps the record. Drawing
 * clears the forester's side of the link, and forgetting clears both sides.
 */
#include "scenegfx/object/ka_forester_entry.h"

#include "effect/scene/pxq_play_forester.h"
#include "scenegfx/env/ka_env.h"
#include "scenegfx/system/ka_system.h"

KaForesterRecord* KaQueueForester(PxqPlayForester* forester) {
    KaEnv* env = KaGetCurrentEnv();
    KaQmxEnvEntry* entry = env != nullptr ? env->AddEffectEntry() : nullptr;
    if (entry == nullptr) return nullptr;
    auto* record = static_cast<KaForesterRecord*>(KaEntryAlloc(int32_t(sizeof(KaForesterRecord))));
    if (record == nullptr) return nullptr;
    record->forester = forester;
    // The entry gets no callback; the record travels as its data, which KaDrawForesterEntry reads
    // back.
    entry->SetCallback(nullptr, record);
    if (forester != nullptr) forester->SetQueueRecord(record);
    return record;
}

int32_t KaDrawForesterEntry(KaQmxEnvEntry* entry, QmxQuimbelSortManager* sorter) {
    auto* record = entry != nullptr ? static_cast<KaForesterRecord*>(entry->GetData()) : nullptr;
    // A forgotten forester leaves a null here, which counts as done.
    if (record == nullptr || record->forester == nullptr) return 1;
    PxqPlayForester* forester = record->forester;
    forester->Draw(sorter);
    // The record lives in frame memory: once drawn the forester must not reach it any more.
    forester->SetQueueRecord(nullptr);
    return 1;
}

void KaForgetForesterEntry(PxqPlayForester* forester) {
    if (forester == nullptr) return;
    auto* record = static_cast<KaForesterRecord*>(forester->GetQueueRecord());
    if (record != nullptr) record->forester = nullptr;
    forester->SetQueueRecord(nullptr);
}
