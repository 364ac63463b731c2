// A kernel and one script loaded from an assembled image, on a test heap with the log captured;
// trace lines are collected while the harness lives.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effect/vm/vxl_kernel.h"
#include "effect/vm/vxl_script.h"
#include "support/effect/effect_heap.h"
#include "support/effect/log_capture.h"
#include "support/effect/vxl_assembler.h"

namespace testsupport {

class VxlHarness {
public:
    explicit VxlHarness(int32_t params = 32, uint32_t heapBytes = 4u << 20);
    ~VxlHarness();
    VxlHarness(const VxlHarness&) = delete;
    VxlHarness& operator=(const VxlHarness&) = delete;

    // Loads the assembled image (an exact-size copy) with the checked loader.
    VxlScript& Load(const VxlAssembler& assembler, const char* name = "test", int32_t traceLevel = 0);
    VxlScript& LoadBytes(const std::vector<uint8_t>& image, const char* name = "test", int32_t traceLevel = 0);
    int32_t Run() { return m_Kernel->Run(m_Script); }
    // Runs until the state is not "waiting" or "blocked", at most `limit` runs; the last state.
    int32_t RunToEnd(int32_t limit = 100);

    VxlKernel& Kernel() { return *m_Kernel; }
    VxlScript& Script() { return *m_Script; }
    LogCapture& Log() { return m_Log; }
    // Lines of the log that carry the machine's "[VXL]" messages.
    std::vector<std::string> Messages() const;
    static std::vector<std::string>& Trace();
    static void TraceSink(const char* text);

    // The top entry of the current operand frame.
    VxlOperand Top() const;
    float TopFloat() const;

private:
    EffectHeap m_Heap;
    LogCapture m_Log;
    std::unique_ptr<uint8_t[]> m_Image;
    VxlKernel* m_Kernel = nullptr;
    VxlScript* m_Script = nullptr;
};

}  // namespace testsupport
