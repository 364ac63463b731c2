/*
 * Mixes a seed and a counter into one 32-bit word through four keyed rounds, and reshapes that
 * word into a float, so both results depend on these two inputs alone.
 */
#include "util/misc/random_hash.h"

#include <bit>

namespace prj {

namespace {
constexpr uint32_t kRoundMask[4] = {0xBAA96887u, 0x1E17D32Cu, 0x03BCDC3Cu, 0x0F33D1B2u};
constexpr uint32_t kRoundXor[4] = {0x4B0F3B58u, 0xE874F0C3u, 0x6955C5A6u, 0x55A7CA46u};
}  // namespace

void PseudoDesHash(uint32_t* left, uint32_t* right) {
    for (int i = 0; i < 4; ++i) {
        // The old right word becomes the left word of the next round, so it has to be saved before
        // the overwrite.
        const uint32_t saved = *right;
        const uint32_t a = saved ^ kRoundMask[i];
        const uint32_t lo = a & 0xFFFF;
        const uint32_t hi = a >> 16;
        const uint32_t b = lo * lo + ~(hi * hi);
        const uint32_t swapped = (b >> 16) | ((b & 0xFFFF) << 16);
        *right = *left ^ ((swapped ^ kRoundXor[i]) + lo * hi);
        *left = saved;
    }
}

uint32_t RandomHash::Next(uint32_t counter) const {
    uint32_t left = m_Seed;
    uint32_t right = counter;
    PseudoDesHash(&left, &right);
    return right;
}

float RandomHash::NextFloat(uint32_t counter) const {
    // Even the largest hash, 0xFFFFFFFF, gives 0x3FFFFFFF, just under 2.0, so the result stays
    // below 1.
    const uint32_t bits = 0x3F800000u | (Next(counter) >> 9);
    return std::bit_cast<float>(bits) - 1.0f;
}

}  // namespace prj
