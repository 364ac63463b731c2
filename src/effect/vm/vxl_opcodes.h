// The script machine's instruction set: an opcode word followed by its operand words.
#pragma once

#include <cstdint>

enum VxlOpcode : uint16_t {
    VXL_OP_ASSIGN = 0,
    VXL_OP_NOT = 1,
    VXL_OP_ADD = 2,
    VXL_OP_SUB = 3,
    VXL_OP_MUL = 4,
    VXL_OP_DIV = 5,
    VXL_OP_MOD = 6,
    VXL_OP_NEG = 7,
    VXL_OP_INC = 8,
    VXL_OP_DEC = 9,
    VXL_OP_SHL = 10,
    VXL_OP_SHR = 11,
    VXL_OP_BAND = 12,
    VXL_OP_BOR = 13,
    VXL_OP_LT = 14,
    VXL_OP_GT = 15,
    VXL_OP_EQ = 16,
    VXL_OP_NE = 17,
    VXL_OP_LE = 18,
    VXL_OP_GE = 19,
    VXL_OP_LAND = 20,
    VXL_OP_LOR = 21,
    VXL_OP_IF = 22,
    VXL_OP_SWITCH = 23,
    VXL_OP_WHILE = 24,
    VXL_OP_LOOP = 25,
    VXL_OP_LEAVE = 26,
    VXL_OP_RETURN = 27,
    VXL_OP_WAIT = 28,
    VXL_OP_CALL = 29,
    VXL_OP_NATIVE = 30,
    VXL_OP_PUSH_IMM = 31,
    VXL_OP_PUSH_INT = 32,
    VXL_OP_PUSH_FLOAT = 33,
    VXL_OP_PUSH_FIXED = 34,
    VXL_OP_PUSH_STR = 35,
    VXL_OP_PUSH_LOCAL = 36,
    VXL_OP_PUSH_LOCAL_AT = 37,
    VXL_OP_PUSH_GLOBAL = 38,
    VXL_OP_PUSH_GLOBAL_AT = 39,
    VXL_OP_BEGIN = 40,
    VXL_OP_END = 41,
    VXL_OP_LOCALS = 42,
    VXL_OP_STORE_ARG = 43,
    VXL_OP_CLEAR = 44,
    VXL_OP_BREAK = 45,
    VXL_OP_LINE = 46,
};

inline constexpr uint16_t VXL_OPCODE_COUNT = 47;

// Control stack entry kinds.
enum VxlControlKind : uint16_t {
    VXL_CONTROL_RETURN = 0,
    VXL_CONTROL_IF_END = 1,
    VXL_CONTROL_CONTINUE = 2,
    VXL_CONTROL_EXIT = 3,
    VXL_CONTROL_SWITCH_END = 4,
};

// The machine's own value type beside the QmVariant codes: a text in the run-time string pool.
inline constexpr int32_t VXL_TYPE_POOLSTR = 7;
