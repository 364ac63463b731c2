// Small routines of the model drawing: the pass mask, the current texture list and index, the
// per-draw flag word, field access of the draw records and conversions.
#pragma once

#include <cstdint>

class KaTexture;
struct KaModelDrawEntry;

// The material kinds drawn in a pass (0-7): pass 1 opaque, pass 2 translucent; attribute bit 3
// forces a record into the translucent pass only, bits 25 and 27 into the opaque pass only.
int32_t KaModelPassMask(uint32_t attrFlags, int32_t pass, uint32_t kinds);
void KaSetModelDrawTexture(KaTexture* texture, int32_t index);
KaTexture* KaGetModelDrawTexture();
int32_t KaGetModelDrawTextureIndex();
// The shared-data flag of the record being drawn (0 or 1).
void KaSetModelDrawSharedFlag(int32_t flag);
int32_t KaGetModelDrawSharedFlag();
// Weights first..last of a record's weight array set to value and `one` set to 1; and cleared.
void KaSetRecordWeights(float* weights, int32_t first, int32_t last, float value, int32_t one);
void KaClearRecordWeights(float* weights, int32_t count);
int32_t KaNormalizeFlag(int32_t value);
int32_t KaFloatToInt(float value);
float KaIntToFloat(int32_t value);
// Calls callback(1, data) when a callback is given; 0 otherwise.
int32_t KaCallOptional(int32_t (*callback)(int32_t, void*), void* data);
// The drawing paths the model entries do not build: each reports (3, 119).
void KaModelDrawUnimplemented(int32_t which);
// The start and stop steps of the layer's model drawing: 1.
int32_t KaModelDrawStart();
int32_t KaModelDrawStop();
