// Test doubles the scene and script tests share: a behaviour with two steerable parameter
// variants, and a kernel-environment listener that records the signals it receives.
#pragma once

#include <cstdint>
#include <vector>

#include "effect/behaviour/qmx_momentum.h"
#include "effect/core/qm_variant.h"
#include "effect/core/qmx_kernel.h"

namespace testsupport {

// Behaviour type 901 with two parameter variants that outside code can steer.
class ParamMomentum : public QmxMomentum {
public:
    ParamMomentum(QmxQuimbel* node, const void* record) : QmxMomentum(node, record, nullptr, 0) {
        m_Variants = new QmVariant[2];
        m_VariantCount = m_Variants != nullptr ? 2 : 0;
    }
    ~ParamMomentum() override { delete[] m_Variants; }
    uint32_t GetType() override { return 901; }
    const QmVariant& Variant(int i) const { return m_Variants[i]; }
    static QmxMomentum* Create(QmxQuimbel* node, const void* record, void*, int32_t) {
        return new ParamMomentum(node, record);
    }
    static uint32_t TypeId() { return 901; }
};

// Records every signal posted to it; flags QMX_KERNEL_SKIP_EVENTS make it closed.
class SignalTarget : public QmxKernelEventTarget {
public:
    explicit SignalTarget(uint32_t flags = 0) : m_Flags(flags) {}
    uint32_t GetKernelStateFlags() const override { return m_Flags; }
    int32_t PostKernelEvent(int32_t value) override {
        received.push_back(value);
        return 1;
    }
    std::vector<int32_t> received;

private:
    uint32_t m_Flags;
};

}  // namespace testsupport
