/*
 * Decides which scene and which layer each slot plays. A2dSlot_LoadDefs spreads the range table's
 * scene ids over the slots, builds the program's layer list, lets a table file replace that list
 * as a whole, and stores the result in g_A2dSlotDefs. A2dMgr_GetSlotDef then serves the entries by
 * slot index.
 */
#include <cstring>
#include <string>

#include "framework/base/vo_debug.h"
#include "ui2d/anim/a2d_slots.h"
#include "ui2d/file/ui2d_file.h"

namespace {

// Both ends are inclusive, and the ranges must stay within 0 to kA2dSlotCount - 1, because
// A2dMgr_FillSlotScenes writes through them without a bounds check.
struct A2dSlotRange {
    int32_t first, last;
    uint32_t setId, sceneId;
};

// Consecutive slots share a scene.
constexpr A2dSlotRange kA2dSlotRanges[] = {
    {0, 0, 0, 0},       {1, 14, 3, 17},     {15, 23, 3, 43},    {24, 39, 3, 17},    {40, 70, 3, 20},
    {71, 71, 0, 0},     {72, 72, 1, 3},     {73, 74, 1, 9},     {75, 75, 1, 44},    {76, 79, 9, 40},
    {80, 83, 8, 37},    {84, 95, 7, 36},    {96, 99, 7, 42},    {100, 112, 0, 1},   {113, 124, 9, 38},
    {125, 127, 9, 39},  {128, 128, 9, 41},  {129, 131, 3, 19},  {132, 138, 3, 18},  {139, 139, 2, 12},
    {140, 143, 2, 11},  {144, 188, 2, 10},  {189, 293, 3, 22},  {294, 316, 3, 21},  {317, 319, 3, 16},
    {320, 359, 3, 23},  {360, 455, 5, 27},  {456, 525, 4, 24},  {526, 527, 0, 0},   {528, 535, 6, 32},
    {536, 562, 6, 29},  {563, 601, 6, 35},  {602, 605, 6, 28},  {606, 624, 6, 30},  {625, 626, 2, 15},
    {627, 629, 1, 7},   {630, 665, 5, 25},  {666, 672, 5, 26},  {673, 680, 6, 33},  {681, 685, 6, 34},
    {686, 695, 2, 13},  {696, 699, 1, 8},   {700, 753, 6, 31},  {754, 773, 0, 2},
};

A2dSlotDef g_A2dSlotDefs[kA2dSlotCount];

struct A2dFixedSlotLayer {
    int32_t slot;
    uint32_t layer;
};

// The layers of the title and logo slots; every other slot plays layer 1000 + the slot.
constexpr A2dFixedSlotLayer kA2dFixedSlotLayers[] = {
    {1, 652}, {2, 650}, {3, 373}, {4, 508}, {5, 533}, {72, 112}, {73, 146}, {74, 148}, {75, 1785},
};
constexpr uint32_t kA2dSlotLayerBase = 1000;

}  // namespace

void A2dMgr_GetProgramSlotLayers(uint32_t layers[kA2dSlotCount]) {
    for (int32_t slot = 0; slot < kA2dSlotCount; ++slot) layers[slot] = kA2dSlotLayerBase + static_cast<uint32_t>(slot);
    // The fixed layers must come after the general fill, as they overwrite it: slot 1 goes from
    // 1001 to 652, while slot 6 stays at 1006.
    for (const A2dFixedSlotLayer& fixed : kA2dFixedSlotLayers) layers[fixed.slot] = fixed.layer;
}

void A2dMgr_FillSlotScenes() {
    for (const A2dSlotRange& range : kA2dSlotRanges) {
        for (int32_t slot = range.first; slot <= range.last; ++slot) {
            // The set id takes the high 16 bits and the scene id the low 16: slots 1 to 14, with
            // set 3 and scene 17, get 0x30011.
            g_A2dSlotDefs[slot].sceneId = static_cast<int32_t>((range.setId << 16) | range.sceneId);
        }
    }
}

namespace {

// A line's unsigned decimal number; false past 32 bits or without digits.
bool A2dSlotNumber(const char** at, const char* end, uint32_t* out) {
    const char* p = *at;
    uint64_t value = 0;
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    const char* digits = p;
    while (p < end && *p >= '0' && *p <= '9') {
        value = value * 10 + static_cast<uint64_t>(*p - '0');
        // Testing after every digit keeps the 64-bit value from ever wrapping, however long the
        // number is; 4294967295 passes and 4294967296 is refused. The caller's cursor and output
        // are written only on success.
        if (value > 0xFFFFFFFFu) return false;
        ++p;
    }
    if (p == digits) return false;
    *out = static_cast<uint32_t>(value);
    *at = p;
    return true;
}

}  // namespace

bool A2dMgr_ParseSlotLayers(const char* text, uint64_t size, uint32_t layers[kA2dSlotCount]) {
    // Rows collect here and reach the caller's array only after the whole text has passed, so a
    // bad last line cannot leave a half-replaced table.
    uint32_t read[kA2dSlotCount];
    int32_t next = 0;
    uint32_t lineNumber = 0;
    const char* p = text;
    const char* end = text != nullptr ? text + size : nullptr;
    while (p != nullptr && p < end) {
        // The search is bounded by the size, so the text needs no terminating zero, and the last
        // line may lack its newline.
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (lineEnd == nullptr) lineEnd = end;
        ++lineNumber;
        const char* q = p;
        while (q < lineEnd && (*q == ' ' || *q == '\t' || *q == '\r')) ++q;
        if (q < lineEnd && *q != '#') {
            uint32_t slot = 0, layer = 0;
            if (!A2dSlotNumber(&q, lineEnd, &slot) || !A2dSlotNumber(&q, lineEnd, &layer)) {
                VoPrintError("a2d: %s line %u is not \"slot layer\"\n", kA2dSlotLayerTablePath, lineNumber);
                return false;
            }
            while (q < lineEnd && (*q == ' ' || *q == '\t' || *q == '\r')) ++q;
            // The slot must equal the number of rows read so far: after rows 0 and 1, only 2 is
            // accepted. The count test also keeps the write below inside the array. Text after the
            // pair is refused, a trailing '#' note included.
            if (q != lineEnd || next >= kA2dSlotCount || slot != static_cast<uint32_t>(next)) {
                VoPrintError("a2d: %s line %u: expected slot %d alone with its layer\n", kA2dSlotLayerTablePath,
                             lineNumber, next);
                return false;
            }
            read[next++] = layer;
        }
        p = lineEnd + 1;
    }
    // Catches a table that stops early; null or empty text ends here too, with 0 rows.
    if (next != kA2dSlotCount) {
        VoPrintError("a2d: %s lists %d of the %d slots\n", kA2dSlotLayerTablePath, next, kA2dSlotCount);
        return false;
    }
    std::memcpy(layers, read, sizeof(read));
    return true;
}

const A2dSlotDef* A2dMgr_GetSlotDef(int32_t slot) {
    return slot >= 0 && slot < kA2dSlotCount ? &g_A2dSlotDefs[slot] : nullptr;
}

namespace {

// The table of a data folder that has one replaces the program's layers; a refused table has said
// why and leaves them.
void A2dSlotReadLayerFile(uint32_t layers[kA2dSlotCount]) {
    File file;
    file.RequestPlainLoad(kA2dSlotLayerTablePath, 0);
    // The data pointer is used only between this wait and the Release below.
    file.wait();
    const char* text = reinterpret_cast<const char*>(file.GetData());
    if (text == nullptr) VoPrintError("a2d: %s was not read; the slots play the program's layers\n", kA2dSlotLayerTablePath);
    else if (!A2dMgr_ParseSlotLayers(text, file.GetLoadedSize(), layers))
        VoPrintError("a2d: the slots play the program's layers\n");
    file.Release();
}

}  // namespace

void A2dSlot_LoadDefs() {
    A2dMgr_FillSlotScenes();
    uint32_t layers[kA2dSlotCount];
    A2dMgr_GetProgramSlotLayers(layers);
    // Having no table file is the normal case, so it is tested first and gives no message.
    if (File_PlainFileExists(kA2dSlotLayerTablePath)) A2dSlotReadLayerFile(layers);
    for (int32_t slot = 0; slot < kA2dSlotCount; ++slot) g_A2dSlotDefs[slot].layerId = layers[slot];
}
