// Writes the anti-aliasing lookup tables as a C++ source of constant byte arrays.
//
//   c++ -std=c++17 -O2 -o /tmp/smaa_tables_gen tools/smaa_tables/smaa_tables_gen.cpp
//   /tmp/smaa_tables_gen > src/render/compositor/smaa_tables.cpp
//
// Area table: one 160 x 80 sub-table (texels of two bytes). The area texture (160 x 560) stacks
// seven copies of it, one per sub-sample offset, all with the offset-0 values; the technique
// repeats it when filling the texture. Columns 0-79 hold the orthogonal patterns, columns 80-159
// the diagonal ones (below). The orthogonal part is a 5 x 5 grid
// of 16 x 16 blocks: block (p1, p2) is the crossing-edge pattern at the left (p1) and right (p2)
// end of an edge run, p = round(4 e) for the fetched crossing value e in {0, 0.25, 0.75, 1}
// (1: crossing edge below, 3: above, 4: both; 2 never occurs). Texel (i, j) of a block is the
// pixel i^2 pixels from the left end and j^2 from the right end (distances are stored on a square
// root scale so that 16 texels reach 225 pixels). Its two bytes are the pixel's coverage above and
// below the edge by the revectorised silhouette, times 255.
//
// The diagonal part (columns 80-127, rows 0-47; the rest stays 0) is a 3 x 3 grid of 16 x 16
// blocks for a 45-degree staircase rising to the right, whose pixels each have a left and a top
// edge. Block (k1, k2) is how the staircase ends at its lower-left (k1) and upper-right (k2) end:
// 0 it just stops, 1 it bends into a horizontal edge, 2 into a vertical one. Texel (i, j) is the
// stair pixel i^2 stairs from the lower-left end and j^2 from the upper-right one. The silhouette
// is the line through the midpoints of the stairs' edges, going on along the straight edge where
// the staircase bends; the two bytes are the coverage of the pixel above the stair pixel's top
// edge and of the stair pixel itself by the other side, times 255. A staircase falling to the
// right reads the same table mirrored (its upper-left end as the upper-right one).
//
// Search table (66 x 33 bytes): row 0, columns 0-15 decode one two-pixel step of the search along
// an edge run. Column c has bit 0 / bit 1 set when the first / second pixel of the step has the
// edge, and bit 2 / bit 3 set when a crossing edge separates that pixel from the run; the byte is
// 127 times the number of pixels the run advances in the step (0, 1 or 2). The rest is 0.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kAreaWidth = 160;
constexpr int kSubTableHeight = 80;
constexpr int kBlock = 16;
constexpr int kSearchWidth = 66;
constexpr int kSearchHeight = 33;

// Height of the silhouette at an end with that crossing pattern: above (+), below (-) or none.
double EndHeight(int pattern) {
    switch (pattern) {
        case 1: return -0.5;
        case 3: return 0.5;
        default: return 0.0;  // none, or crossing both ways
    }
}

// The silhouette over a run from x = 0 to x = length: one line between the end heights, or, when
// both ends rise or fall the same way, two lines that meet the edge in the middle.
double Silhouette(double x, double length, double left, double right) {
    if (left * right > 0.0) {
        const double half = length * 0.5;
        return x < half ? left * (1.0 - x / half) : right * ((x - half) / half);
    }
    return left + (right - left) * (x / length);
}

// Coverage of the pixel [d1, d1 + 1] above and below the edge.
void Coverage(int p1, int p2, double d1, double d2, double* above, double* below) {
    const double length = d1 + d2 + 1.0;
    const double left = EndHeight(p1), right = EndHeight(p2);
    constexpr int kSamples = 256;
    double up = 0.0, down = 0.0;
    for (int s = 0; s < kSamples; ++s) {
        const double h = Silhouette(d1 + (s + 0.5) / kSamples, length, left, right);
        if (h > 0.0) up += h;
        else down -= h;
    }
    *above = up / kSamples;
    *below = down / kSamples;
}

uint8_t ToByte(double v) {
    const double scaled = std::floor(v * 255.0 + 0.5);
    return static_cast<uint8_t>(scaled < 0.0 ? 0.0 : scaled > 255.0 ? 255.0 : scaled);
}

// Dark side (left of and above the silhouette) of the staircase, in units of pixels with the stair
// pixel's top-left corner at the origin and y growing downwards; stairs run from -d1 to d2.
bool DiagonalDarkSide(double x, double y, int k1, int k2, double d1, double d2) {
    if (k2 == 1 && x > d2 + 0.5) return y < -d2;
    if (k2 == 2 && y < -d2 - 0.5) return x < d2 + 1.0;
    if (k1 == 1 && x < -d1 - 0.5) return y < d1 + 1.0;
    if (k1 == 2 && y > d1 + 0.5) return x < -d1;
    return x + y < 0.5;
}

// Coverage of the pixel above the stair pixel by the light side, and of the stair pixel by the dark.
void DiagonalCoverage(int k1, int k2, double d1, double d2, double* above, double* below) {
    constexpr int kSamples = 127;  // odd: no sample lies on the 45-degree line
    int light = 0, dark = 0;
    for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
            const double x = (sx + 0.5) / kSamples, y = (sy + 0.5) / kSamples;
            if (!DiagonalDarkSide(x, y - 1.0, k1, k2, d1, d2)) ++light;
            if (DiagonalDarkSide(x, y, k1, k2, d1, d2)) ++dark;
        }
    *above = double(light) / (kSamples * kSamples);
    *below = double(dark) / (kSamples * kSamples);
}

void AddDiagonalPatterns(std::vector<uint8_t>* table) {
    constexpr int kFirstColumn = 80;
    for (int k1 = 0; k1 < 3; ++k1)
        for (int k2 = 0; k2 < 3; ++k2)
            for (int i = 0; i < kBlock; ++i)
                for (int j = 0; j < kBlock; ++j) {
                    double above = 0.0, below = 0.0;
                    DiagonalCoverage(k1, k2, double(i * i), double(j * j), &above, &below);
                    const int x = kFirstColumn + k1 * kBlock + i, y = k2 * kBlock + j;
                    const size_t at = (size_t(y) * kAreaWidth + size_t(x)) * 2;
                    (*table)[at] = ToByte(above);
                    (*table)[at + 1] = ToByte(below);
                }
}

std::vector<uint8_t> AreaTable() {
    std::vector<uint8_t> table(size_t(kAreaWidth) * kSubTableHeight * 2, 0);
    for (int p1 = 0; p1 < 5; ++p1)
        for (int p2 = 0; p2 < 5; ++p2)
            for (int i = 0; i < kBlock; ++i)
                for (int j = 0; j < kBlock; ++j) {
                    double above = 0.0, below = 0.0;
                    if (p1 != 2 && p2 != 2) Coverage(p1, p2, double(i * i), double(j * j), &above, &below);
                    const int x = p1 * kBlock + i, y = p2 * kBlock + j;
                    const size_t at = (size_t(y) * kAreaWidth + size_t(x)) * 2;
                    table[at] = ToByte(above);
                    table[at + 1] = ToByte(below);
                }
    AddDiagonalPatterns(&table);
    return table;
}

std::vector<uint8_t> SearchTable() {
    std::vector<uint8_t> table(size_t(kSearchWidth) * kSearchHeight, 0);
    for (int code = 0; code < 16; ++code) {
        int advance = 0;
        for (int k = 0; k < 2; ++k) {
            if ((code & (1 << k)) == 0 || (code & (4 << k)) != 0) break;
            ++advance;
        }
        table[size_t(code)] = static_cast<uint8_t>(advance * 127);
    }
    return table;
}

void Emit(const char* name, const char* size, const std::vector<uint8_t>& bytes) {
    std::printf("const uint8_t %s[%s] = {\n", name, size);
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::printf("%s%u,", i % 24 == 0 ? "    " : "", bytes[i]);
        if (i % 24 == 23 || i + 1 == bytes.size()) std::printf("\n");
    }
    std::printf("};\n");
}

}  // namespace

int main() {
    std::printf("// Generated by tools/smaa_tables/smaa_tables_gen.cpp; do not edit.\n");
    std::printf("#include \"render/compositor/smaa_tables.h\"\n\n");
    Emit("kSMAAAreaTable", "kSMAAAreaPitch * kSMAAAreaSubTableHeight", AreaTable());
    std::printf("\n");
    Emit("kSMAASearchTable", "kSMAASearchWidth * kSMAASearchHeight", SearchTable());
    return 0;
}
