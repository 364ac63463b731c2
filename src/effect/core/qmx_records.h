// Tiny record helpers of the cell-frame node and the node script functions: a bounded counter,
// zeroing, 16-bit packing, holders of a counter pair and code classification.
#pragma once

#include <cstdint>

#include "framework/memory/ptr32.h"

// {current, limit}.
struct QmxCounter {
    int32_t current;  // 0
    int32_t limit;    // 4
};
static_assert(sizeof(QmxCounter) == 8);

// A holder whose kind 1 means `pair` addresses a counter pair.
struct QmxPairHolder {
    int32_t kind;            // 0
    Ptr32<QmxCounter> pair;  // 4
};
static_assert(sizeof(QmxPairHolder) == 8);

void QmxCounterReset(QmxCounter* counter);
// Returns current; then adds 1 while current < limit.
int32_t QmxCounterNext(QmxCounter* counter);

void* QmxClearWord(void* address);
void* QmxClearPair(void* address);
void* QmxClear8(void* address);
void* QmxClear16(void* address);
// 1 when the first word is 0 and the second -1.
int32_t QmxIsEmptyPair(const int32_t* pair);
uint32_t QmxPack16(uint32_t low, uint32_t high);
// Stores QmxPack16(low, high) in the record's second word when low >= 0 and high > 0; always 1.
int32_t QmxSetPacked(uint32_t* record, int32_t low, int32_t high);
QmxCounter* QmxPairOf(const QmxPairHolder* holder);
// Kind 1: clears the pair (0 returned); otherwise returns kind - 1.
int32_t QmxResetPairOf(QmxPairHolder* holder);

int32_t QmxClassifyCode(int32_t code);
int32_t QmxMapKind(int32_t kind);
// Entry of a 12-entry flag table; 0 outside it.
int32_t QmxKindFlag(int32_t kind);
int32_t QmxIsNot8(int32_t value);

// A record with a 256-byte name buffer.
struct QmxCallerName {
    char name[256];
};
// Copies name (its last 255 characters when longer), or "[ERR]Cannot identify calling object."
// when name is null.
void QmxCopyCallerName(QmxCallerName* record, const char* name);
