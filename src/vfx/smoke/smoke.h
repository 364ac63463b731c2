// The smoke particle, the smoke vertex format and the abstract smoke puff.
#pragma once

#include <cstdint>

// One particle of a frame: position, alpha, size, rotation (degrees) and the depth key (squared
// distance from the game camera, written by the manager; producers pass 0).
struct SmokeParticle {
    float x, y, z;
    float alpha;
    float size;
    float rotation;
    float depthKey;
};
static_assert(sizeof(SmokeParticle) == 28);

// Stream 0, stride 32: POSITION (the particle's centre), TEXCOORD0 (the quad corner),
// TEXCOORD1 (alpha, size, rotation).
struct SmokeVertex {
    float x, y, z;          // 0
    float u, v;             // 12
    float alpha, size, rotation;  // 20
};
static_assert(sizeof(SmokeVertex) == 32);

class Smoke {
public:
    virtual ~Smoke() = default;
    // Advances by the frame's delta (Main phase).
    virtual void Update() = 0;
    // Pushes this frame's particle through SmokeMgr_AddParticle (Draw phase).
    virtual void Emit() = 0;
    bool IsFinished() const { return m_Finished != 0; }

protected:
    int32_t m_Finished = 0;
};
