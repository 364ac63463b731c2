// The bloom post filter (filter type 4): a bright- or dark-pass extraction of the scene into a
// half-size target, horizontal and vertical weighted-tap passes into quarter-size targets, and
// a blended compose of the result back onto the scene.
#pragma once

#include <cstdint>

#include "framework/base/vo_base.h"

class KaEnv;
class KaFBOFrameBuffer;
class KaBloomFilterXWGL;

struct KaBloomTap {
    float offset;  // texels
    float weight;
};

// The bloom's parameter record; a queued bloom carries a frame-memory copy with its taps.
struct KaBloomParameters {
    int32_t extractionMode;  // 0 bright pixels, else dark pixels
    float extractionThreshold;
    uint32_t composeColour;  // 0xRRGGBBAA; alpha limited to 96 when composing
    int32_t horizontalCount;
    const KaBloomTap* horizontalTaps;
    int32_t verticalCount;
    const KaBloomTap* verticalTaps;
    KaBloomFilterXWGL* next;  // list of all bloom filters, newest first
    KaBloomFilterXWGL* prev;
    int32_t targetWidth;
    int32_t targetHeight;
    uint32_t targetFormat;
    KaFBOFrameBuffer* targets[3];  // w/2 x h/2, w/4 x h/2, w/4 x h/4
    int32_t composeBlendMode;      // 4 additive, else normal alpha blending
    int32_t reservedSwitch;        // nonzero: reported as not implemented, compose skipped
    int32_t unused;
    float tapScales[2];   // horizontal, vertical
    float sourceRect[4];  // texture coordinates: left, top, right, bottom
    float destRect[4];    // fractions of the screen: x0, y0, x1, y1
};

// The first seven fields of the record, as callers pass them to Queue.
struct KaBloomSettings {
    int32_t extractionMode;
    float extractionThreshold;
    uint32_t composeColour;
    int32_t horizontalCount;
    const KaBloomTap* horizontalTaps;
    int32_t verticalCount;
    const KaBloomTap* verticalTaps;
};

class KaBloomFilterXWGL : public VoBase {
public:
    // Defaults; a nonzero flag reports (3, 119). Targets for the installed frame buffer; on
    // failure the construction-failed flag is set.
    explicit KaBloomFilterXWGL(int32_t flag);
    // Defaults, (3, 119), no targets.
    KaBloomFilterXWGL();
    ~KaBloomFilterXWGL() override;

    // Targets for an explicit size and kind (replacing any held): 1 or 0.
    int32_t CreateTargets(int32_t width, int32_t height, uint32_t format);

    // 0 when construction failed, the settings are null or there is no environment (null env:
    // the current one); else the result of queueing a type-4 filter with the whole record.
    int32_t Queue(const KaBloomSettings* settings, int32_t blendMode, KaEnv* env, const float* sourceRect,
                  const float* tapScales, int32_t reservedSwitch, const float* destRect);
    int32_t Queue(const KaBloomSettings* settings, int32_t blendMode, KaEnv* env, const float* sourceRect,
                  const float* tapScales) {
        return Queue(settings, blendMode, env, sourceRect, tapScales, 0, nullptr);
    }
    int32_t Queue(const KaBloomSettings* settings, int32_t blendMode, KaEnv* env, int32_t reservedSwitch,
                  const float* destRect) {
        return Queue(settings, blendMode, env, nullptr, nullptr, reservedSwitch, destRect);
    }

    const KaBloomParameters& GetParameters() const { return m_Parameters; }

private:
    void SetDefaults();
    void DestroyTargets();

    KaBloomParameters m_Parameters{};
};

KaBloomFilterXWGL* KaBloomFilterListHead();

// Creates the three targets (each a frame buffer over a colour and a resolve surface) for a
// frame of w x h; on any failure prints a message, destroys what exists and returns 0.
int32_t bxoCreateBloomTexture(KaFBOFrameBuffer** targets, int32_t width, int32_t height, uint32_t format);
// Deletes each target and releases its surfaces.
void KaDestroyBloomTargets(KaFBOFrameBuffer** targets);

// Frame-memory copy of a record with its taps (a count below 1 or null taps: none, count 0).
KaBloomParameters* KaCopyBloomParameters(const KaBloomParameters* parameters);
// Draws a queued bloom over the bound frame buffer.
void KaDrawBloom(const KaBloomParameters* parameters);
// A tap offset times its scale in texels: unchanged at scale 1, else rounded, halves away from 0.
float KaBloomTapShift(float offset, float scale);
// The compose colour with its alpha (lowest byte) limited to 96.
uint32_t KaBloomComposeColour(uint32_t colour);
