// Parameter blocks of the appearance behaviours (material, texture cells, UV, essence choice,
// motion clips, particle assist), written field by field for their tests.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "support/effect/behaviour_fixture.h"

namespace looktest {

using testsupport::MomBlock;

// Turns plain structs with usable defaults into the labelled parameter blocks that the behaviours
// read. Each builder writes its fields in record order, so the sequence of Int, Float and Ptr
// calls is the layout and must not be rearranged. Variable-length data goes into a second block
// whose label is the first one's plus a suffix, and the header stores its pointer and count. The
// two blocks are returned header first, the array block even when it has no entries.
struct ColorKey {
    uint32_t a = 0xFFFFFFFFu;
    uint32_t b = 0;
    int32_t blend = 0;
    int32_t source = 0;
    float periodMax = 0.0f;
    float periodMin = -1.0f;
    int32_t easing = 1;
    float exponent = 1.0f;
    float lengthMax = 10.0f;
    float lengthMin = -1.0f;
};

struct MaterialParams {
    int32_t timeSource = 0;
    float startOffset = 0.0f;
    float holdTime = -1.0f;
    int32_t output = 0;
    int32_t loop = 0;
    int32_t combine = 0;
    int32_t otherId = -1;
    int32_t otherMode = 0;
    uint32_t mask = 0xF;
};

// A key count that means "as many as given".
inline constexpr int32_t kKeysSize = INT32_MIN;

// Stores an unsigned value such as the colour 0xFF808080 through the signed writer with its bits
// unchanged, and returns the block so that calls can be chained.
inline MomBlock& Word(MomBlock& b, uint32_t v) {
    return b.Int(static_cast<int32_t>(v));
}

// Passing a keyCount lets a test store a count that disagrees with the keys; INT32_MIN is the
// marker, so that one value cannot itself be stored.
inline std::vector<MomBlock> MaterialBlocks(const std::string& label, const MaterialParams& p,
                                            const std::vector<ColorKey>& keys, int32_t keyCount = kKeysSize) {
    MomBlock params(label);
    params.Int(p.timeSource).Float(p.startOffset).Float(p.holdTime);
    params.Int(keyCount == kKeysSize ? int32_t(keys.size()) : keyCount).Ptr(keys.empty() ? "" : label + "Keys");
    params.Int(p.output).Int(p.loop).Int(p.combine).Int(p.otherId).Int(p.otherMode);
    Word(params, p.mask);
    MomBlock array(label + "Keys");
    for (const ColorKey& k : keys) {
        // The inner Word runs first, so a is stored before b; ten words make up one key.
        Word(Word(array, k.a), k.b).Int(k.blend).Int(k.source).Float(k.periodMax).Float(k.periodMin);
        array.Int(k.easing).Float(k.exponent).Float(k.lengthMax).Float(k.lengthMin);
    }
    return {params, array};
}

// The material essence's block (initial colour) under "mat".
inline MomBlock MaterialEssenceBlock(uint32_t colour) {
    // The label is fixed, so the essence entry that uses this block has to name "mat".
    MomBlock b("mat");
    return Word(b, colour);
}

// A texture essence block (52 bytes of zeros) under the label.
inline MomBlock TextureEssenceBlock(const std::string& label) {
    MomBlock b(label);
    // Thirteen words of 4 bytes give the 52 bytes.
    for (int i = 0; i < 13; ++i) b.Int(0);
    return b;
}

inline std::vector<MomBlock> InterlockedBlocks(const std::string& label, int32_t input,
                                               const std::vector<std::pair<uint32_t, float>>& points,
                                               int32_t blend = 0, int32_t light = 0) {
    MomBlock params(label);
    // Here the pointer comes before the count, the other way round from the material header.
    params.Int(input).Ptr(points.empty() ? "" : label + "Points").Int(int32_t(points.size())).Int(blend).Int(light);
    MomBlock array(label + "Points");
    for (const auto& [colour, position] : points) Word(array, colour).Float(position);
    return {params, array};
}

// The defaults describe a grid of 4 columns by 2 rows played in full, cells 0 to 7; a test that
// changes the grid or supplies a table has to adjust lastCell as well.
struct PatternParams {
    int32_t firstTexture = 0, lastTexture = 0, randomTexture = 0;
    int32_t firstRepeat = 0, lastRepeat = 0;
    int32_t layout = 0, columns = 4, rows = 2;
    float cellTime = 0.0f;
    int32_t firstCell = 0, lastCell = 7, step = 0, startCell = 0, wrap = 0, modeWord = 0;
    std::vector<std::array<float, 4>> table;
};

inline std::vector<MomBlock> PatternBlocks(const std::string& label, const PatternParams& p) {
    MomBlock params(label);
    params.Int(p.firstTexture).Int(p.lastTexture).Int(p.randomTexture).Int(p.firstRepeat).Int(p.lastRepeat);
    params.Int(p.layout).Int(p.columns).Int(p.rows).Float(p.cellTime).Int(p.firstCell).Int(p.lastCell);
    params.Int(p.step).Int(p.startCell).Int(p.wrap).Int(p.modeWord);
    // The table's pointer and count end the header, after all the scalar fields.
    params.Ptr(p.table.empty() ? "" : label + "Table").Int(int32_t(p.table.size()));
    MomBlock table(label + "Table");
    for (const auto& r : p.table) table.Float(r[0]).Float(r[1]).Float(r[2]).Float(r[3]);
    return {params, table};
}

}  // namespace looktest
