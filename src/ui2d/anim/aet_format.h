// The records of a set's "aet.bin", used in place after relocation. Little-endian; every offset
// counts from the file's first byte, 0 means none and stays 0. Relocation turns each offset into
// a Ptr32 (the arena offset of its target); aet_relocate.cpp checks every one before it does.
//
//   header   0 sceneCount u32, 4 scene table (sceneCount u32 offsets of AetScene)
//   AetScene (52)        0 start f32, 4 end f32 (last frame end - 1), 8 frame rate f32, 12 -,
//                        16 width u32, 20 height u32, 24 13 curves, 28 compositionCount,
//                        32 compositions (8 each; the last is the root), 36 videoCount,
//                        40 videos (20 each), 44 -, 48 further table
//   AetComposition (8)   0 layerCount, 4 layers (52 each, top first)
//   AetLayer (52)        0 name, 4 id, 8 start f32, 12 end f32, 16 offset frame f32, 20 rate f32,
//                        24 flags (1 visible, 2 stepped, 8 blend sources), 26 quality, 27 type
//                        (1 video, 2 audio, 3 composition), 28 source, 32 parent layer,
//                        36 markerCount, 40 markers, 44 transform, 48 four curves
//   AetMarker (12)       0 frame f32, 4 name, 8 id
//   AetTransform (72)    0 blend, 2 mask mode, 4.. eight curves (anchor x y, position x y,
//                        rotation, scale x y, opacity), 68 3D block
//   AetTransform3D (64)  eight curves: anchor z, position z, direction x y z, rotation x y, scale z
//   AetCurve (8)         0 keyCount, 4 key data: 0 keys none, 1 key one f32, n keys n f32 frames
//                        then n {value, slope} f32 pairs
//   AetVideo (20)        0 R G B, 4 width u16, 6 height u16, 8 source rate f32, 12 sourceCount,
//                        16 sources (20 each: sprite id u32 and 16 bytes kept as they are)
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/memory/ptr32.h"

inline constexpr uint8_t kAetLayerVisible = 0x1;
inline constexpr uint8_t kAetLayerStepped = 0x2;
inline constexpr uint8_t kAetLayerBlendSources = 0x8;
inline constexpr uint8_t kAetLayerVideo = 1;
inline constexpr uint8_t kAetLayerAudio = 2;
inline constexpr uint8_t kAetLayerComposition = 3;
inline constexpr uint8_t kAetQualityFiltered = 3;

struct AetCurve {
    uint32_t keyCount;    // 0
    Ptr32<float> keys;    // 4
};
static_assert(sizeof(AetCurve) == 8);

struct AetVideoSource {
    uint32_t spriteId;    // 0
    uint8_t unread[16];   // 4
};
static_assert(sizeof(AetVideoSource) == 20);

struct AetVideo {
    uint8_t colour[3];              // 0
    uint8_t unread;                 // 3
    uint16_t width;                 // 4
    uint16_t height;                // 6
    float sourceRate;               // 8
    uint32_t sourceCount;           // 12
    Ptr32<AetVideoSource> sources;  // 16
};
static_assert(sizeof(AetVideo) == 20);

struct AetTransform3D {
    AetCurve anchorZ;     // 0
    AetCurve positionZ;   // 8
    AetCurve directionX;  // 16
    AetCurve directionY;  // 24
    AetCurve directionZ;  // 32
    AetCurve rotationX;   // 40
    AetCurve rotationY;   // 48
    AetCurve scaleZ;      // 56
};
static_assert(sizeof(AetTransform3D) == 64);

struct AetTransform {
    uint8_t blendMode;   // 0
    uint8_t unread0;     // 1
    uint8_t maskMode;    // 2
    uint8_t unread1;     // 3
    AetCurve anchorX;    // 4
    AetCurve anchorY;    // 12
    AetCurve positionX;  // 20
    AetCurve positionY;  // 28
    AetCurve rotation;   // 36
    AetCurve scaleX;     // 44
    AetCurve scaleY;     // 52
    AetCurve opacity;    // 60
    Ptr32<AetTransform3D> transform3D;  // 68
};
static_assert(sizeof(AetTransform) == 72);
static_assert(offsetof(AetTransform, opacity) == 60);

struct AetMarker {
    float frame;        // 0
    Ptr32<char> name;   // 4
    uint32_t id;        // 8
};
static_assert(sizeof(AetMarker) == 12);

struct AetLayer {
    Ptr32<char> name;          // 0
    uint32_t id;               // 4
    float startFrame;          // 8
    float endFrame;            // 12
    float offsetFrame;         // 16
    float rate;                // 20
    uint8_t flags;             // 24
    uint8_t unread;            // 25
    uint8_t quality;           // 26
    uint8_t type;              // 27
    uint32_t source;           // 28: an AetVideo (type 1) or AetComposition (type 3)
    Ptr32<AetLayer> parent;    // 32
    uint32_t markerCount;      // 36
    Ptr32<AetMarker> markers;  // 40
    Ptr32<AetTransform> transform;  // 44
    Ptr32<AetCurve> curves;    // 48: four curves, not read
};
static_assert(sizeof(AetLayer) == 52);
static_assert(offsetof(AetLayer, source) == 28 && offsetof(AetLayer, curves) == 48);

struct AetComposition {
    uint32_t layerCount;     // 0
    Ptr32<AetLayer> layers;  // 4
};
static_assert(sizeof(AetComposition) == 8);

struct AetScene {
    float startFrame;                   // 0
    float endFrame;                     // 4
    float frameRate;                    // 8
    uint32_t unread0;                   // 12
    uint32_t width;                     // 16
    uint32_t height;                    // 20
    Ptr32<AetCurve> curves;             // 24: thirteen curves, not read
    uint32_t compositionCount;          // 28
    Ptr32<AetComposition> compositions; // 32
    uint32_t videoCount;                // 36
    Ptr32<AetVideo> videos;             // 40
    uint32_t unread1;                   // 44
    uint32_t furtherTable;              // 48: relocated, not read
};
static_assert(sizeof(AetScene) == 52);
static_assert(offsetof(AetScene, videos) == 40 && offsetof(AetScene, furtherTable) == 48);

inline AetVideo* AetLayer_GetVideo(const AetLayer* layer) {
    return static_cast<AetVideo*>(arena::AtOffset(layer->source));
}
inline AetComposition* AetLayer_GetComposition(const AetLayer* layer) {
    return static_cast<AetComposition*>(arena::AtOffset(layer->source));
}

// The value at frame t: 0 without keys, the constant with one, else the Hermite segment, held
// at the first and last keys.
float AetCurve_Evaluate(const AetCurve* curve, float t);

// First layer with that id, compositions in order and layers in order; null for a null scene.
AetLayer* AetScene_FindLayer(const AetScene* scene, uint32_t layerId);
AetMarker* AetLayer_FindMarker(const AetLayer* layer, uint32_t markerId);
// The scene's last composition.
AetComposition* AetScene_GetRootComposition(const AetScene* scene);
