// A page-aligned work area carved from the arena for heap tests.
#pragma once

#include <cstdint>

#include "framework/memory/arena.h"

struct TestArea {
    explicit TestArea(size_t size) : size(size), base(static_cast<uint8_t*>(arena::AllocatePages(size))) {}
    ~TestArea() { arena::FreePages(base); }
    TestArea(const TestArea&) = delete;
    TestArea& operator=(const TestArea&) = delete;

    size_t size;
    uint8_t* base;
};
