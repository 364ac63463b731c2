#include "ui2d/anim/aet_format.h"

float AetCurve_Evaluate(const AetCurve* curve, float t) {
    const uint32_t n = curve->keyCount;
    if (n == 0) return 0.0f;
    const float* k = curve->keys.get();
    if (n == 1) return k[0];
    const float* pairs = k + n;  // {value, slope} per key
    if (t <= k[0]) return pairs[0];
    if (t >= k[n - 1]) return pairs[2 * (n - 1)];
    // The segment [lo, lo + 1] holding t; lo stays below n - 1 whatever the keys hold (a NaN
    // or unsorted frame picks some segment but never reads past the key data).
    uint32_t lo = 0;
    uint32_t hi = n - 1;
    while (hi - lo > 1) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (k[mid] > t) hi = mid;
        else lo = mid;
    }
    const uint32_t i = lo;
    const float d = k[i + 1] - k[i];
    const float u = (t - k[i]) / d;
    const float u2 = u * u;
    const float u3 = u2 * u;
    const float h00 = 2 * u3 - 3 * u2 + 1;
    const float h01 = 3 * u2 - 2 * u3;
    const float h10 = u3 - 2 * u2 + u;
    const float h11 = u3 - u2;
    return (h10 * pairs[2 * i + 1] + h11 * pairs[2 * i + 3]) * d + h00 * pairs[2 * i] + h01 * pairs[2 * i + 2];
}

AetLayer* AetScene_FindLayer(const AetScene* scene, uint32_t layerId) {
    if (scene == nullptr) return nullptr;
    const AetComposition* compositions = scene->compositions.get();
    for (uint32_t c = 0; c < scene->compositionCount; ++c) {
        AetLayer* layers = compositions[c].layers.get();
        for (uint32_t l = 0; l < compositions[c].layerCount; ++l) {
            if (layers[l].id == layerId) return &layers[l];
        }
    }
    return nullptr;
}

AetMarker* AetLayer_FindMarker(const AetLayer* layer, uint32_t markerId) {
    if (layer == nullptr) return nullptr;
    AetMarker* markers = layer->markers.get();
    for (uint32_t m = 0; m < layer->markerCount; ++m) {
        if (markers[m].id == markerId) return &markers[m];
    }
    return nullptr;
}

AetComposition* AetScene_GetRootComposition(const AetScene* scene) {
    if (scene == nullptr || scene->compositionCount == 0) return nullptr;
    return scene->compositions.get() + (scene->compositionCount - 1);
}
