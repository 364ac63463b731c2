// Damaged copies of a valid file for the seeded mutation tests: a few bytes overwritten, and
// now and then the copy cut short.
#pragma once

#include <cstdint>
#include <string>

namespace testsupport {

class SeededMutator {
public:
    explicit SeededMutator(uint32_t seed) : m_State(seed) {}

    uint32_t Next() {
        m_State = m_State * 1103515245u + 12345u;
        return m_State >> 8;
    }

    // Overwrites 1 to maxFlips bytes within the first `range` bytes (0: anywhere) and, when
    // truncate, cuts the copy at a random length.
    std::string Damage(const std::string& valid, uint32_t maxFlips, size_t range, bool truncate) {
        std::string damaged = valid;
        if (damaged.empty()) return damaged;
        const size_t span = range == 0 || range > damaged.size() ? damaged.size() : range;
        const uint32_t flips = 1 + Next() % maxFlips;
        for (uint32_t i = 0; i < flips; ++i) damaged[Next() % span] = static_cast<char>(Next());
        if (truncate) damaged.resize(Next() % damaged.size());
        return damaged;
    }

private:
    uint32_t m_State;
};

}  // namespace testsupport
