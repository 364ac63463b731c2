// The node command record that behaviours, scripts and key tracks hand to
// QmxQuimbel::ExecuteCommand: one action on a node or on nodes related to it.
//
// Node command record (28 bytes, little-endian; arrays of them have a 28-byte stride):
//   0x00 i32 command code 0..12 (others do nothing)
//   0x04 i32 target mode or sub-code      0x08 i32 value type of code 4 (0 integer, else float)
//   0x0c i32 data id, key or sub-code     0x10 i32 first value    0x14 i32 second value
//   0x18 f32 float value
// Target modes: 0 the node's children, 1 its siblings, 2 the whole tree, 3 the node, 4 its parent,
// 5 the node and then its children. Command 0 raises a count below 1 in the record itself.
#pragma once

#include <cstddef>
#include <cstdint>

enum QmxNodeCommandCode : int32_t {
    QMX_CMD_MAKE = 0,
    QMX_CMD_ERASE = 1,
    QMX_CMD_SWITCH_LIST = 2,
    QMX_CMD_NOTICE = 3,
    QMX_CMD_TINY_DATA = 4,
    QMX_CMD_SCRIPT_VARIABLE = 5,
    QMX_CMD_SIGNAL = 6,
    QMX_CMD_DRAW_SWITCH = 7,
    QMX_CMD_MAKERS = 8,
    QMX_CMD_PRIORITY = 9,
    QMX_CMD_ROOT_ENTRY = 10,
    QMX_CMD_SHARED_PARAMS = 11,
    QMX_CMD_RANDOM_SEED = 12,
};

// Command 4's mode that addresses one of the node's behaviours.
inline constexpr int32_t QMX_CMD_MODE_BEHAVIOUR = 100;

struct QmxNodeCommand {
    int32_t code;       // 0x00
    int32_t mode;       // 0x04
    int32_t valueType;  // 0x08
    int32_t id;         // 0x0c
    int32_t value1;     // 0x10
    int32_t value2;     // 0x14
    float floatValue;   // 0x18
};
static_assert(sizeof(QmxNodeCommand) == 28);
static_assert(offsetof(QmxNodeCommand, id) == 0x0c);
static_assert(offsetof(QmxNodeCommand, floatValue) == 0x18);
