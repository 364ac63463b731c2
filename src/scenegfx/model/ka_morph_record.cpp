/*
 * Fills and edits the plain record behind a morph, with no ownership of its own: clearing drops
 * the pointers and frees nothing. The initialisers check the container tag, clear the record and
 * then store the motion read from the data. The weight routines share one index test, so a null
 * record, a missing array or an index out of range reads as 0 and writes nothing.
 */
#include "scenegfx/model/ka_morph_record.h"

#include <cstring>

#include "framework/base/vo_base.h"
#include "scenegfx/light/ka_light_list.h"
#include "scenegfx/store_error_hooks.h"

namespace {

constexpr int32_t kMorphBadMotionData = 56;

bool MorphIsLightList(const void* data, size_t size) {
    if (data == nullptr || size < 4) return false;
    uint32_t tag;
    std::memcpy(&tag, data, sizeof tag);
    return tag == VoMakeTag("XLIF");
}

bool MorphWeightIndex(const KaMorphRecord* r, int32_t i) {
    return r != nullptr && r->weights != nullptr && i >= 0 && i < r->targetCount;
}

}  // namespace

int32_t KaMorphMotionRecordInit(KaMorphRecord* record, void* data) {
    if (record == nullptr || !MorphIsLightList(data, 4)) {
        KaStoreError(3, kMorphBadMotionData);
        return 0;
    }
    // Work and weights already in the record would be lost here, so an initialiser belongs before
    // the holder's SetTarget. Input refused by the tag test above leaves the record as it was.
    KaMorphRecordClear(record);
    record->motionData = KaReadLightList(data);
    return record->motionData != nullptr ? 1 : 0;
}

int32_t KaMorphMotionRecordInitChecked(KaMorphRecord* record, void* data, size_t size) {
    if (record == nullptr || !MorphIsLightList(data, size)) {
        KaStoreError(3, kMorphBadMotionData);
        return 0;
    }
    KaMorphRecordClear(record);
    record->motionData = KaReadLightListChecked(data, size);
    if (record->motionData != nullptr) return 1;
    KaStoreError(3, kMorphBadMotionData);
    return 0;
}

void KaMorphRecordClear(KaMorphRecord* record) {
    if (record != nullptr) *record = KaMorphRecord{};
}

void KaMorphRecordSetTarget(KaMorphRecord* record, const void* targets) {
    if (record != nullptr) record->targets = targets;
}

float KaMorphRecordGetWeight(const KaMorphRecord* record, int32_t i) {
    return MorphWeightIndex(record, i) ? record->weights[i] : 0.0f;
}

float KaMorphRecordSetWeight(KaMorphRecord* record, int32_t i, float weight) {
    if (!MorphWeightIndex(record, i)) return 0.0f;
    const float old = record->weights[i];
    record->weights[i] = weight;
    return old;
}

void KaMorphRecordStoreWeights(KaMorphRecord* record, int32_t first, int32_t last, float value, int32_t one) {
    for (int32_t i = first; i <= last; ++i)
        if (MorphWeightIndex(record, i)) record->weights[i] = value;
    // Written last, so it wins over the range: first 0, last 3, value 0 and one 2 give 0, 0, 1, 0.
    // With last below first only this element is touched, and a negative one skips it.
    if (MorphWeightIndex(record, one)) record->weights[one] = 1.0f;
}

void KaMorphRecordClearWeights(KaMorphRecord* record) {
    for (int32_t i = 0; record != nullptr && record->weights != nullptr && i < record->targetCount; ++i)
        record->weights[i] = 0.0f;
}
