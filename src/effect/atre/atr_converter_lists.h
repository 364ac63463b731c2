// The converter's string-pool and data-block entries, shared by its state and writer sources.
#pragma once

#include "effect/atre/atr_converter.h"

struct AtrConverter::_stringList : public QmxBase {
    QmString text;
    _stringList* next = nullptr;
    uint32_t index = 0;
};

// The bytes belong to the value being written; the entry only points at them.
struct AtrConverter::_bufferList : public QmxBase {
    const void* bytes = nullptr;
    _bufferList* next = nullptr;
    uint32_t size = 0;
};
