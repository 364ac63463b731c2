// Node records the effect targets' seeds share.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "effect/scene/qdt_particle.h"

// A node record's words, as a chunk body holds them.
template <class Info>
std::vector<uint32_t> WordsOf(const Info& info) {
    std::vector<uint32_t> words(sizeof(Info) / 4);
    std::memcpy(words.data(), &info, sizeof(Info));
    return words;
}

// A small particle emitter: up to 16 particles, one emitted at the start, then bursts of three.
inline _qdtParticleInfo FuzzParticleRecord() {
    _qdtParticleInfo particle{};
    particle.maximumParticles = 16;
    particle.initialEmission = 1;
    particle.burstCount = 3;
    particle.burstCountStart = -1;
    particle.intervalStart = -1.0f;
    particle.width = 1.0f;
    particle.height = -1.0f;
    particle.deathMode = 1;
    particle.limit = 5.0f;
    particle.limitStart = -200000.0f;
    particle.prewarmSteps = 2;
    return particle;
}
