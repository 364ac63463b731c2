// The system state record shared by the system's source files.
#pragma once

#include <cstdint>

#include "scenegfx/system/ka_system.h"

struct KaHeapSlot {
    int32_t ready;
    uint8_t* base;
    uint32_t size;
    VoHeap* heap;
};

struct KaSystemState {
    KaInitBlock block;
    uint8_t* firstGuard;
    uint8_t* guards[KA_GUARD_COUNT];
    KaHeapSlot texture;
    KaHeapSlot object;
    KaHeapSlot general;
    int32_t envReady;
    int32_t lightReady;
    int32_t debugTextReady;
    int32_t entryReady;
    uint8_t* entryBase;
    uint32_t entryCapacity;
    uint32_t entryUsed;
    uint8_t* spareBase;
    uint32_t spareSize;
    uint8_t* charBufferBase;
    uint32_t charBufferSize;
    uint8_t* formatBufferBase;
    uint32_t formatBufferSize;
    int32_t tempReady;
    uint8_t* tempBase;
    uint32_t tempCapacity;
    uint32_t tempUsed;
    int32_t tempReserved;
    intptr_t appWords[3];
    float clearColor[4];
    KaFBOFrameBuffer* frameBuffer;
    // Entry-work statistics: capacity copy and a second record, zeroed at init.
    uint32_t entryStats[2][4];
    uint64_t startTicks;
    uint64_t prevFrameStartTicks;
    uint64_t lastFrameEndTicks;
    uint64_t lastStatsTicks;
    uint32_t frameCounter;
    int64_t waitFrequency;
    int64_t waitPrevious;
    int32_t frameWaitCount;
};

KaSystemState& KaSystemStateRecord();
