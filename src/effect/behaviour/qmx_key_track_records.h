// The effect-data records of key tracks (little-endian, read in place and never written: the
// words the layouts reserve for run-time use stay as loaded, the state lives in QmxKeyTrack).
//
// Item reference (8):       0 u32 id (bits 18 and up: item kind)   4 i32 item index (<0 none)
// Shot frame record (8):    0 i32 track count   4 -> tracks
// Track (72):               0 u32 value kind 0-9   4..55 reserved for run time
//                           56 item reference of the target   64 item reference of the parameters
// Parameter record (44):    0 u32 id (kind 8, 9, 10: 24-, 28-, 40-byte keys)   12 u32 field index
//                           20 u32 flags (bit 0 loop, bit 31 keys carry event items)
//                           24 u16 interpolation mode 0-5   36 -> keys   40 i32 key count
// Key (24/28/40):           0 time (u32, f32 for float tracks)   4 value   8 u8 mode (1 wait)
//                           12 item reference of the event item   20 reserved
//                           24 control value (28- and 40-byte keys)   28..39 not read
// Transition item (12):     0 id   4 -> condition rows   8 i32 row count
// Condition row (48):       0 i32 kind 1-10   4 i32 mode   8, 12, 16 i32 a, b, c
//                           20 item reference   28 parameter reference   36 reserved
//                           40 -> actions   44 i32 action count
// Action (40):              0 i32 type   4..16 i32 a, b, c, d   20 item reference
//                           28 parameter reference   36 f32 command value (reserved for type 2)
// Work item (12):           0 id   4 i32 value A   8 i32 value B
// Work record (60):         12 u32 colour   16 translation   32 scale   48 rotation (degrees)
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/memory/ptr32.h"

struct QmxItemRef {
    uint32_t id;    // 0
    int32_t index;  // 4
};
static_assert(sizeof(QmxItemRef) == 8);

struct QmxKeyTrackRecord {
    uint32_t valueKind;     // 0
    uint32_t reserved[13];  // 4
    QmxItemRef target;      // 56
    QmxItemRef parameters;  // 64
};
static_assert(sizeof(QmxKeyTrackRecord) == 72);
static_assert(offsetof(QmxKeyTrackRecord, target) == 56);

struct QmxShotFrameRecord {
    int32_t trackCount;                // 0
    Ptr32<QmxKeyTrackRecord> tracks;   // 4
};
static_assert(sizeof(QmxShotFrameRecord) == 8);

inline constexpr uint32_t QMX_KEY_PARAM_LOOP = 0x1;
inline constexpr uint32_t QMX_KEY_PARAM_EVENTS = 0x80000000u;

struct QmxKeyParamRecord {
    uint32_t id;             // 0
    uint32_t unread4[2];     // 4
    uint32_t fieldIndex;     // 12
    uint32_t unread16;       // 16
    uint32_t flags;          // 20
    uint16_t mode;           // 24
    uint16_t unread26;       // 26
    uint32_t unread28[2];    // 28
    Ptr32<uint8_t> keys;     // 36
    int32_t keyCount;        // 40
};
static_assert(sizeof(QmxKeyParamRecord) == 44);
static_assert(offsetof(QmxKeyParamRecord, mode) == 24);
static_assert(offsetof(QmxKeyParamRecord, keys) == 36);

inline constexpr uint8_t QMX_KEY_MODE_WAIT = 1;

struct QmxKeyRecord {
    uint32_t time;       // 0
    uint32_t value;      // 4
    uint8_t mode;        // 8
    uint8_t unread9[3];  // 9
    QmxItemRef event;    // 12
    uint32_t reserved;   // 20
};
static_assert(sizeof(QmxKeyRecord) == 24);
static_assert(offsetof(QmxKeyRecord, mode) == 8);

struct QmxKeyOneRecord {
    QmxKeyRecord key;  // 0
    uint32_t control;  // 24
};
static_assert(sizeof(QmxKeyOneRecord) == 28);

struct QmxKeyFullRecord {
    QmxKeyRecord key;       // 0
    uint32_t control;       // 24
    uint32_t unread28[3];   // 28
};
static_assert(sizeof(QmxKeyFullRecord) == 40);

struct QmxTransitionAction {
    int32_t type;           // 0
    int32_t a, b, c, d;     // 4
    QmxItemRef item;        // 20
    QmxItemRef parameters;  // 28
    float value;            // 36
};
static_assert(sizeof(QmxTransitionAction) == 40);
static_assert(offsetof(QmxTransitionAction, value) == 36);

struct QmxConditionRow {
    int32_t kind;                          // 0
    int32_t mode;                          // 4
    int32_t a, b, c;                       // 8
    QmxItemRef item;                       // 20
    QmxItemRef parameters;                 // 28
    uint32_t reserved;                     // 36
    Ptr32<QmxTransitionAction> actions;    // 40
    int32_t actionCount;                   // 44
};
static_assert(sizeof(QmxConditionRow) == 48);
static_assert(offsetof(QmxConditionRow, actions) == 40);

struct QmxTransitionItem {
    uint32_t id;                    // 0
    Ptr32<QmxConditionRow> rows;    // 4
    int32_t rowCount;               // 8
};
static_assert(sizeof(QmxTransitionItem) == 12);

struct QmxWorkItem {
    uint32_t id;     // 0
    int32_t valueA;  // 4
    int32_t valueB;  // 8
};
static_assert(sizeof(QmxWorkItem) == 12);

struct QmxWorkRecord {
    uint32_t id;            // 0
    uint32_t unread4[2];    // 4
    uint32_t color;         // 12
    float translation[3];   // 16
    uint32_t unread28;      // 28
    float scale[3];         // 32
    uint32_t unread44;      // 44
    float rotation[3];      // 48
};
static_assert(sizeof(QmxWorkRecord) == 60);
static_assert(offsetof(QmxWorkRecord, rotation) == 48);
