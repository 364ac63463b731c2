// The frame records of VxlScript, shared by its loader and its instruction loop.
#pragma once

#include "effect/vm/vxl_script.h"

struct VxlScript::OperandFrame : QmxAllocator {
    VxlOperand entries[VXL_OPERAND_FRAME_SIZE] = {};
    uint16_t count = 0;
    OperandFrame* older = nullptr;
    OperandFrame* newer = nullptr;
};

struct VxlScript::LocalFrame : QmxAllocator {
    QmVariant* variables = nullptr;
    uint16_t count = 0;
    uint16_t flags = 0;  // VXL_LOCAL_BASE: the base frame of a running module
    LocalFrame* older = nullptr;
};
