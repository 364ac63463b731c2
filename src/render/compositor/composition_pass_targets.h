// Building a technique's passes: each pass with its target, appended in the given order, and the
// render-channel textures the passes read.
#pragma once

#include <cstdint>
#include <initializer_list>

class CompositionPass;
class CompositionTechnique;

struct CompositionPassTarget {
    CompositionPass* pass;
    int32_t channel, cameraSlot;
    uint32_t width, height;
};

void CompositionAppendPasses(CompositionTechnique* technique,
                             std::initializer_list<CompositionPassTarget> targets);

struct CompositionDisplaySize {
    uint32_t width, height;
};
// The display-mode size.
CompositionDisplaySize CompositionGetDisplaySize();

// Inputs with clamped addressing (3); linear filter (2) unless given.
void CompositionAddChannelColour(CompositionPass* pass, int32_t channel, int32_t filter = 2);
void CompositionAddChannelDepth(CompositionPass* pass, int32_t channel);

// What a layer's channel holds after this frame's flush when it had nothing to draw: which parts
// of its clear colour are zero and whether its depth is at the far plane. `empty` is false when
// the channel drew something, was not flushed yet this frame or does not clear its colour.
struct CompositionLayerClear {
    bool empty = false;
    bool blackColour = false;
    bool transparent = false;
    bool farDepth = false;
};
CompositionLayerClear CompositionGetLayerClear(int32_t channel);
