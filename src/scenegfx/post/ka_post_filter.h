// Post filters: draw-list entries of the translucent pass that process the image drawn so far
// in the bound off-screen frame buffer. One entry kind serves every filter type; its record
// holds the type and a frame-memory copy of the filter's parameters.
#pragma once

#include <cstdint>

class KaEnv;
class KaQmxEnvEntry;
class KaTextureSurface;

// Parameters of the distortion filter (type 1; types 2 and 3 carry the same thirteen words).
struct KaDistortionParameters {
    float scaleU;
    float scaleV;
    uint32_t words[2];  // not read (the copy sets the first to 1.0 and clears the second's low byte)
    float corners[8];   // four (u, v) points: top left, top right, bottom left, bottom right
    KaTextureSurface* surface;
};

// The twelve parameter words of the single-pass filters 5 to 8, 18 to 27 and 29.
struct KaFilterParameters {
    float values[12];
};

struct KaPostFilterRecord {
    int32_t type;
    void* parameters;  // frame memory; null when the type carries none
};

// Queues a filter of `type` on the environment with a copy of its parameters (type 0: a float
// or null for 1.0; 1 to 3: KaDistortionParameters; 4: KaBloomParameters; 5 to 8, 18 to 27, 29:
// KaFilterParameters; other types: one word). 1, or 0 when an allocation fails.
int32_t KaAddPostFilterEntry(KaEnv* env, int32_t type, const void* parameters);
// Draw-list callback: 0 in pass 1; otherwise the filter runs and the result is 1.
int32_t KaDrawPostFilterEntry(KaQmxEnvEntry* entry, KaEnv* env, int32_t pass);

// Runs filter `type` (0, 1, 5 to 8, 18 to 27, 29) over the bound frame buffer with the
// parameters (null: none).
void KaDrawSinglePassFilter(int32_t type, const void* parameters);

// The distortion filter's TransUV: the affine map (u, v) = (m[0] x + m[1] y + m[2],
// m[3] x + m[4] y + m[5]) that takes the unit square's corners nearest (least squares) to the four
// points; exact when they form a parallelogram.
void KaDistortionAffineMap(const float* corners, float* map);
