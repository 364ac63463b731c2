/*
 * Runs one assembled script at a time on its own kernel and gathers what it logs and traces. A
 * Load call must come before running or reading operands, as there is no script until then. Trace
 * lines sit in one static list shared by all harnesses, cleared when a harness is made and when it
 * is destroyed.
 */
#include "support/effect/vxl_harness.h"

#include <bit>
#include <cstring>

namespace testsupport {

VxlHarness::VxlHarness(int32_t params, uint32_t heapBytes) : m_Heap(heapBytes) {
    Trace().clear();
    m_Kernel = new VxlKernel(params);
}

VxlHarness::~VxlHarness() {
    delete m_Script;
    delete m_Kernel;
    Trace().clear();
}

VxlScript& VxlHarness::Load(const VxlAssembler& assembler, const char* name, int32_t traceLevel) {
    return LoadBytes(assembler.Build(), name, traceLevel);
}

VxlScript& VxlHarness::LoadBytes(const std::vector<uint8_t>& image, const char* name, int32_t traceLevel) {
    // The old script goes before the image it was given is replaced; references from earlier loads
    // end here.
    delete m_Script;
    // An exact-size block, so that a read past the image is caught by the sanitizers.
    m_Image.reset(new uint8_t[image.empty() ? 1 : image.size()]);
    if (!image.empty()) std::memcpy(m_Image.get(), image.data(), image.size());
    m_Script = new VxlScript(m_Image.get(), image.size(), name, &VxlHarness::TraceSink, traceLevel);
    return *m_Script;
}

int32_t VxlHarness::RunToEnd(int32_t limit) {
    // With a limit of 0 nothing runs and "waiting" is returned.
    int32_t state = VXL_STATE_WAITING;
    for (int32_t i = 0; i < limit; ++i) {
        state = Run();
        if (state != VXL_STATE_WAITING && state != VXL_STATE_BLOCKED) break;
    }
    return state;
}

std::vector<std::string> VxlHarness::Messages() const {
    std::vector<std::string> lines;
    for (const std::string& line : m_Log.Lines())
        if (line.rfind("[VXL]", 0) == 0) lines.push_back(line);
    return lines;
}

std::vector<std::string>& VxlHarness::Trace() {
    static std::vector<std::string> lines;
    return lines;
}

void VxlHarness::TraceSink(const char* text) {
    Trace().emplace_back(text);
}

VxlOperand VxlHarness::Top() const {
    int32_t count = m_Script->GetOperandCount();
    // An empty frame asks for entry 0.
    return m_Script->GetOperand(count > 0 ? count - 1 : 0);
}

float VxlHarness::TopFloat() const {
    // Reinterprets the bits without converting: 0x3F800000 reads as 1.0.
    return std::bit_cast<float>(Top().value);
}

}  // namespace testsupport
