// The records of the keyed particle emitters (node types 205 and 209), read in place from the
// node data: the key, channel, path, speed and part-pair records their type records point to,
// and the two type records. Every field is 4 bytes, vectors are x, y, z and an unread word.
//
// _qdtParticle2Info (252 bytes)
//     0 colour keys (count, array)   8 size keys   16 channels   24 path keys   32 speed keys
//    40 part pairs   48 emission shape   52 S1   56 S2   60 S3   64 path step   68 coordinate mode
//    72 random mode   76 draw mode (5 quads, 6 shaded quads, 7 points)   80 light z
//    84 maximum particles   88 initial emission switch   92 prewarm updates   96 interval
//   100 interval start   104 burst count   108 burst count start   112 end mode   116 end limit
//   120 death mode   124 death limit   128 width   132 width start   136 height   140 height start
//   144 angle end   148 angle start   152 spin end   156 spin start   160 local space
//   164 depth sort   168 velocity aligned   172 colour blend mode   176 colour keys loop
//   180 scale by node   184 size keys loop   188 cell columns   192 cell rows   196 cell mode
//   200 last cell   204 frames per cell   208 cells loop   212 speed keys loop
//   216 companion count   220 companion offset end   236 companion offset start
//
// _qdt2DParticle2Info (224 bytes): the same without part pairs, S3, draw mode, light, local
// space, depth sort; the companion start at 212 is three floats without pad.
#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/scene/qdt_particle.h"
#include "framework/memory/ptr32.h"

inline constexpr uint32_t QMX_NODE_TYPE_PARTICLE2 = 205;
inline constexpr uint32_t QMX_NODE_TYPE_2D_PARTICLE2 = 209;

struct _qdtParticle2ColorKey {
    int32_t mode;       // 1 random between A and B on entry, 4 wave between A and B, other A
    uint32_t colourA;   // ARGB
    uint32_t colourB;
    int32_t blend;      // 1: fade from the previous key's colour over the duration
    float duration;     // frames
    float wavePeriod;   // frames
    float wavePhase;    // degrees
};
static_assert(sizeof(_qdtParticle2ColorKey) == 28);

struct _qdtParticle2SizeKey {
    int32_t mode;  // 4 wave between A and B, other A
    float widthA, heightA, widthB, heightB;
    float duration;
    float wavePeriod;
    float wavePhase;
};
static_assert(sizeof(_qdtParticle2SizeKey) == 32);

struct _qdtParticle2Channel {
    QmxInfoVector valueStart;  // 0
    QmxInfoVector valueEnd;    // 16
    int32_t mode;              // 32: 0 constant, 1 growing, 2 radial velocity, 3 sine wave
    float startTime;           // 36: frames of particle age
    uint32_t unread;           // 40
    int32_t subMode;           // 44
    float wavePeriod;          // 48
};
static_assert(sizeof(_qdtParticle2Channel) == 52);

struct _qdtParticle2PathKey {
    QmxInfoVector valueStart;  // 0
    QmxInfoVector valueEnd;    // 16
    float duration;            // 32
    int32_t pause;             // 36: non-zero = no drift during this key
};
static_assert(sizeof(_qdtParticle2PathKey) == 40);

struct _qdtParticle2SpeedKey {
    float factor;
    float duration;  // the time to reach this key from the previous one
};
static_assert(sizeof(_qdtParticle2SpeedKey) == 8);

struct _qdtParticle2PartPair {
    int32_t partA;          // 0
    QmxInfoVector pointA;   // 4
    int32_t partB;          // 20: negative = part A
    QmxInfoVector pointB;   // 24
    float radius;           // 40
};
static_assert(sizeof(_qdtParticle2PartPair) == 44);

// The five lists both keyed records begin with: a count and an array each.
struct _qdtParticle2KeyLists {
    int32_t colourKeyCount;                       // 0
    Ptr32<const _qdtParticle2ColorKey> colourKeys;  // 4
    int32_t sizeKeyCount;                         // 8
    Ptr32<const _qdtParticle2SizeKey> sizeKeys;   // 12
    int32_t channelCount;                         // 16
    Ptr32<const _qdtParticle2Channel> channels;   // 20
    int32_t pathKeyCount;                         // 24
    Ptr32<const _qdtParticle2PathKey> pathKeys;   // 28
    int32_t speedKeyCount;                        // 32
    Ptr32<const _qdtParticle2SpeedKey> speedKeys; // 36
};
static_assert(sizeof(_qdtParticle2KeyLists) == 40);

struct _qdtParticle2Info {
    _qdtParticle2KeyLists keys;                   // 0
    int32_t partPairCount;                        // 40
    Ptr32<const _qdtParticle2PartPair> partPairs; // 44
    int32_t emissionShape;                        // 48
    float shape1;                                 // 52
    float shape2;                                 // 56
    float shape3;                                 // 60
    float pathStep;                               // 64
    int32_t coordinateMode;                       // 68
    int32_t randomMode;                           // 72
    int32_t drawMode;                             // 76
    float lightZ;                                 // 80
    int32_t maximumParticles;                     // 84
    uint32_t initialEmission;                     // 88
    int32_t prewarmUpdates;                       // 92
    float interval;                               // 96
    float intervalStart;                          // 100
    int32_t burstCount;                           // 104
    int32_t burstCountStart;                      // 108
    int32_t endMode;                              // 112
    float endLimit;                               // 116
    int32_t deathMode;                            // 120
    float deathLimit;                             // 124
    float width;                                  // 128
    float widthStart;                             // 132
    float height;                                 // 136
    float heightStart;                            // 140
    int32_t angleEnd;                             // 144
    int32_t angleStart;                           // 148
    int32_t spinEnd;                              // 152
    int32_t spinStart;                            // 156
    int32_t localSpace;                           // 160
    int32_t depthSort;                            // 164
    int32_t velocityAligned;                      // 168
    int32_t colourBlendMode;                      // 172
    int32_t colourKeysLoop;                       // 176
    int32_t scaleByNode;                          // 180
    int32_t sizeKeysLoop;                         // 184
    int32_t cellColumns;                          // 188
    int32_t cellRows;                             // 192
    int32_t cellMode;                             // 196
    int32_t lastCell;                             // 200
    float framesPerCell;                          // 204
    int32_t cellsLoop;                            // 208
    int32_t speedKeysLoop;                        // 212
    int32_t companionCount;                       // 216
    QmxInfoVector companionOffsetEnd;             // 220
    QmxInfoVector companionOffsetStart;           // 236
};
static_assert(sizeof(_qdtParticle2Info) == 252);
static_assert(offsetof(_qdtParticle2Info, emissionShape) == 48);
static_assert(offsetof(_qdtParticle2Info, maximumParticles) == 84);
static_assert(offsetof(_qdtParticle2Info, localSpace) == 160);
static_assert(offsetof(_qdtParticle2Info, companionOffsetStart) == 236);

struct _qdt2DParticle2Info {
    _qdtParticle2KeyLists keys;                   // 0
    int32_t emissionShape;                        // 40
    float shape1;                                 // 44
    float shape2;                                 // 48
    float bulge;                                  // 52
    float pathStep;                               // 56
    int32_t coordinateMode;                       // 60
    int32_t randomMode;                           // 64
    int32_t maximumParticles;                     // 68
    uint32_t initialEmission;                     // 72
    int32_t prewarmUpdates;                       // 76
    float interval;                               // 80
    float intervalStart;                          // 84
    int32_t burstCount;                           // 88
    int32_t burstCountStart;                      // 92
    int32_t endMode;                              // 96
    float endLimit;                               // 100
    int32_t deathMode;                            // 104
    float deathLimit;                             // 108
    float width;                                  // 112
    float widthStart;                             // 116
    float height;                                 // 120
    float heightStart;                            // 124
    int32_t angleEnd;                             // 128
    int32_t angleStart;                           // 132
    int32_t spinEnd;                              // 136
    int32_t spinStart;                            // 140
    int32_t velocityAligned;                      // 144
    int32_t colourBlendMode;                      // 148
    int32_t colourKeysLoop;                       // 152
    int32_t scaleByNode;                          // 156
    int32_t sizeKeysLoop;                         // 160
    int32_t cellColumns;                          // 164
    int32_t cellRows;                             // 168
    int32_t cellMode;                             // 172
    int32_t lastCell;                             // 176
    float framesPerCell;                          // 180
    int32_t cellsLoop;                            // 184
    int32_t speedKeysLoop;                        // 188
    int32_t companionCount;                       // 192
    QmxInfoVector companionOffsetEnd;             // 196
    float companionStartX, companionStartY, companionStartZ;  // 212
};
static_assert(sizeof(_qdt2DParticle2Info) == 224);
static_assert(offsetof(_qdt2DParticle2Info, emissionShape) == 40);
static_assert(offsetof(_qdt2DParticle2Info, velocityAligned) == 144);
static_assert(offsetof(_qdt2DParticle2Info, companionStartX) == 212);
