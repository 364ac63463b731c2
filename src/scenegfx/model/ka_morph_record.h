// The five-word record that a morph or a morph motion keeps ({work, morph-motion data, targets,
// weights, target count}) and the small routines over it: the morph-motion initialiser, the clear,
// the target slot, the weight accessors and the weights of a draw.
#pragma once

#include <cstddef>
#include <cstdint>

// A runtime record: native pointers.
struct KaMorphRecord {
    void* work;           // the morph working copy (an XwObject)
    void* motionData;     // the morph motion (an XwMotion), null for a plain morph
    const void* targets;  // the morph target set
    float* weights;       // targetCount floats
    int32_t targetCount;
};

// Light-list data ("XLIF") required, else (3, 56) through KaStoreError and 0; clears the record and
// sets its morph-motion data to the relocated first chunk. 1 on success.
int32_t KaMorphMotionRecordInit(KaMorphRecord* record, void* data);
// The same for an image of `size` bytes from outside; a damaged container also gives (3, 56).
int32_t KaMorphMotionRecordInitChecked(KaMorphRecord* record, void* data, size_t size);
void KaMorphRecordClear(KaMorphRecord* record);
// Sets the target-set slot; null clears it.
void KaMorphRecordSetTarget(KaMorphRecord* record, const void* targets);

// Element i of the weights; 0 for an index outside the record's targets.
float KaMorphRecordGetWeight(const KaMorphRecord* record, int32_t i);
// Sets element i and returns the old value (0, nothing set, outside the targets).
float KaMorphRecordSetWeight(KaMorphRecord* record, int32_t i, float weight);
// Weights first..last := value, then weight one := 1 (indices outside the targets are skipped).
void KaMorphRecordStoreWeights(KaMorphRecord* record, int32_t first, int32_t last, float value, int32_t one);
// Every weight := 0.
void KaMorphRecordClearWeights(KaMorphRecord* record);
