// The 2D animation slots' layer-id table (auth2d/slot_layers.txt): one "slot layer" line for every
// slot in order, comment and blank lines between; an accepted table's layers are all read.
#include <string>

#include "fuzz_target.h"
#include "ui2d/anim/a2d_slots.h"

namespace fuzz_slot_layer {

// Every slot with layer 1000 + its index, the lines ended as asked, a comment every 100 slots.
std::string Table(const char* lineEnd, int32_t slots = kA2dSlotCount) {
    std::string text = "# Layer id of each 2D animation slot.";
    text += lineEnd;
    for (int32_t slot = 0; slot < slots; ++slot) {
        if (slot % 100 == 0) text += std::string("\t# slots from ") + std::to_string(slot) + lineEnd + lineEnd;
        text += std::to_string(slot) + (slot % 7 == 0 ? "\t" : " ") + std::to_string(1000 + slot) + lineEnd;
    }
    return text;
}

std::vector<FuzzSeed> Seeds() {
    return {
        {"slot_layers.txt", FuzzBytes(Table("\n"))},
        {"slot_layers_crlf.txt", FuzzBytes(Table("\r\n"))},
        {"slot_layers_short.txt", FuzzBytes(Table("\n", 40))},
    };
}

void Run(const uint8_t* data, size_t size) {
    uint32_t layers[kA2dSlotCount];
    if (!A2dMgr_ParseSlotLayers(reinterpret_cast<const char*>(data), size, layers)) return;
    volatile uint32_t sink = 0;
    for (uint32_t layer : layers) sink = sink + layer;
}

}  // namespace fuzz_slot_layer

VO_FUZZ_TARGET(slot_layer)
