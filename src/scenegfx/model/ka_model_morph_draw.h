// Morphing and drawing a model through its morph or morph motion: the targets are blended by the
// weights into the working copy, which is then drawn with the pose of the model.
#pragma once

#include <cstdint>

class KaModel;
class KaMorph;
class KaMorphHolder;
class KaMorphMotion;
struct KaPoseResult;
struct XwObjectInstance;

// Blends the targets by the morph's weights into its work (every component).
void KaModelBlendMorph(const KaMorphHolder* morph, const KaPoseResult* pose);
// Weights from the morph motion at the frame, then the blend.
void KaModelEvalMorphMotion(KaMorphMotion* morphMotion, float frame, const KaPoseResult* pose);
// As KaModelDrawPosed, with the morph's work object.
void KaModelDrawMorph(const KaMorph* morph, const KaPoseResult* pose, const XwObjectInstance* instance);
void KaModelDrawMorphMotion(const KaMorphMotion* morphMotion, const KaPoseResult* pose,
                            const XwObjectInstance* instance);
