// What the channel flush needs of the compositor manager: whether it exists, the channel it
// presents and the anti-aliasing input channel.
#pragma once

#include <cstdint>

struct CompositorChannels {
    int32_t finalChannel;      // output of the last enabled technique's last pass, else 11
    int32_t smaaInputChannel;  // input of the SMAA technique, -1 when the manager has none
};

// False without a compositor manager; else fills `out`.
using CompositorChannelQuery = bool (*)(CompositorChannels* out);
bool Compositor_QueryChannels(CompositorChannels* out);
// Replaces the query (tests); null goes back to the manager's.
void Compositor_SetChannelQuery(CompositorChannelQuery query);

// The pass targets of the technique that reads an idle technique's output: the last of them
// flushed before that output (they read it at the next frame) and the last one from it on; -1
// for none.
struct CompositorReaders {
    int32_t before = -1;
    int32_t after = -1;
};

// Whether the flush is to leave the channel's quads undrawn: the channel is a pass target of an
// idle technique. `copyFrom` is then the channel whose image the flush shows in it (the
// technique's input, for its last pass) or -1 (an inner pass, whose target nothing reads);
// `readers`, when given, the passes that read that image.
bool Compositor_IsChannelIdle(int32_t channel, int32_t* copyFrom, CompositorReaders* readers = nullptr);
