// Counter-based random numbers: each value is the pseudo-DES hash of (counter, seed), so any
// element of the sequence is available directly and the generator holds no running state.
#pragma once

#include <cstdint>

namespace prj {

class RandomHash {
public:
    explicit RandomHash(uint32_t seed = 0) : m_Seed(seed) {}

    // The hashed counter (the right word of the pair; the seed is the left word).
    uint32_t Next(uint32_t counter) const;
    // Next(counter) as a float in [0, 1): its upper 23 bits as the mantissa of 1.xxx, minus 1.
    float NextFloat(uint32_t counter) const;

    uint32_t m_Seed;
};

// Four rounds of the Numerical Recipes pseudo-DES hash over the word pair, in place.
void PseudoDesHash(uint32_t* left, uint32_t* right);

}  // namespace prj
