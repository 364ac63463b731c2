#include "effect/core/qmx_records.h"

#include <cstring>

void QmxCounterReset(QmxCounter* counter) {
    counter->current = 0;
    counter->limit = 0;
}

int32_t QmxCounterNext(QmxCounter* counter) {
    int32_t current = counter->current;
    if (counter->current < counter->limit) counter->current++;
    return current;
}

void* QmxClearWord(void* address) {
    std::memset(address, 0, 4);
    return address;
}

void* QmxClearPair(void* address) {
    std::memset(address, 0, 8);
    return address;
}

void* QmxClear8(void* address) {
    std::memset(address, 0, 8);
    return address;
}

void* QmxClear16(void* address) {
    std::memset(address, 0, 16);
    return address;
}

int32_t QmxIsEmptyPair(const int32_t* pair) {
    return pair[0] == 0 && pair[1] == -1 ? 1 : 0;
}

uint32_t QmxPack16(uint32_t low, uint32_t high) {
    return low | high << 16;
}

int32_t QmxSetPacked(uint32_t* record, int32_t low, int32_t high) {
    if (low >= 0 && high > 0) record[1] = QmxPack16(static_cast<uint32_t>(low), static_cast<uint32_t>(high));
    return 1;
}

QmxCounter* QmxPairOf(const QmxPairHolder* holder) {
    return holder->kind == 1 ? holder->pair.get() : nullptr;
}

int32_t QmxResetPairOf(QmxPairHolder* holder) {
    if (holder->kind == 1) {
        if (QmxCounter* pair = holder->pair.get()) QmxClearPair(pair);
        return 0;
    }
    return holder->kind - 1;
}

int32_t QmxClassifyCode(int32_t code) {
    if (code >= 4194304) return 3;
    switch (code >> 18) {
        case 0:
            return 1;
        case 1:
        case 2:
            return 0;
        case 15:
            return 2;
        default:
            return 3;
    }
}

int32_t QmxMapKind(int32_t kind) {
    switch (kind) {
        case 0:
            return 2;
        case 1:
        case 2:
            return 1;
        case 3:
            return 0;
        default:
            return 3;
    }
}

int32_t QmxKindFlag(int32_t kind) {
    static constexpr uint8_t kFlags[12] = {1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    return kind >= 0 && kind < 12 ? kFlags[kind] : 0;
}

int32_t QmxIsNot8(int32_t value) {
    return value != 8 ? 1 : 0;
}

void QmxCopyCallerName(QmxCallerName* record, const char* name) {
    if (name == nullptr) name = "[ERR]Cannot identify calling object.";
    size_t length = std::strlen(name);
    const char* start = length > 255 ? name + (length - 255) : name;
    std::strncpy(record->name, start, sizeof record->name - 1);
    record->name[sizeof record->name - 1] = '\0';
}
