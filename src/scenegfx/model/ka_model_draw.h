// Posing and drawing a model through its wrapper, as the model-entry draw calls them: pose into a
// pose result (node matrices, palette, node draw flags), update an object instance, and draw
// under the layer's draw-group mask and 64-bit draw flags. pre, when given, multiplies every
// palette matrix (the entry's view-space matrix).
#pragma once

#include <cstdint>

#include "xw/math/xw_math_types.h"

class KaModel;
class KaMotion;
struct KaPoseResult;
struct XwObjectInstance;

// 1 unless the group filter applies: opaque pass flag 0, filter switch on and the object's group
// bits (low three bits of its flags) not all inside the draw-group mask.
int32_t KaModelPassesGroupFilter(const KaModel* model);
void KaModelCalcPoseRest(const KaModel* model, const XwMatrix* pre, const XwMatrix* base, KaPoseResult* pose);
void KaModelCalcPalette(const KaModel* model, const XwMatrix* pre, const XwMatrix* base, KaPoseResult* pose);
void KaModelCalcPoseMotion(const KaModel* model, const XwMatrix* pre, const XwMatrix* base, const KaMotion* motion,
                           float frame, KaPoseResult* pose);
// Reports (3, 119) when its three pose arrays cannot be allocated.
void KaModelCalcPoseBlend(const KaModel* model, const XwMatrix* pre, const XwMatrix* base, const KaMotion* motion1,
                          float frame1, const KaMotion* motion2, float frame2, float weight, KaPoseResult* pose);
void KaModelUpdateInstance(const KaModel* model, const KaPoseResult* pose, XwObjectInstance* instance);
void KaModelDrawPosed(const KaModel* model, const KaPoseResult* pose, const XwObjectInstance* instance);
void KaModelDrawWorld(const KaModel* model, const KaPoseResult* pose, const XwMatrix* base);
void KaModelDrawWorlds(const KaModel* model, const XwMatrix* base, const XwMatrix* matrices, int32_t count);
void KaModelDrawPalettes(const KaModel* model, const XwMatrix* const* palettes, int32_t count);

// The two program-wide 256-matrix stacks of the instanced posing (made on first use).
struct XwMatrixStack* KaModelPoseStack(int32_t which);
