// Test doubles the scene and script tests share: a logging node that records the virtual
// operations commands and scripts reach, a behaviour with two steerable parameter variants, and a
// kernel-environment listener that records the signals it receives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "effect/behaviour/qmx_momentum.h"
#include "effect/core/qm_variant.h"
#include "effect/core/qmx_kernel.h"
#include "support/effect/logging_node.h"

namespace testsupport {

// Records "<data id> <operation> <arguments>" in s_Calls for tiny data, list changes and (when
// s_LogMakes is set, instead of making anything) MakeChildren.
class CallLogNode : public LoggingNode {
public:
    using LoggingNode::LoggingNode;
    static QmxQuimbel* Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                              const void* parameters) {
        return new CallLogNode(parent, control, static_cast<const QmxNodeRecord*>(record),
                               static_cast<const QmxMakeParams*>(parameters));
    }
    int32_t SetTinyDataS32(int32_t index, int32_t value) override {
        Note("tiny " + std::to_string(index) + "=" + std::to_string(value));
        return 0;
    }
    int32_t SetTinyDataF32(int32_t index, float value) override {
        Note("tinyf " + std::to_string(index) + "=" + std::to_string(static_cast<int>(value * 10)));
        return 0;
    }
    void ChangeMomListSiblings(QmxQuimbel* target, int32_t dataId, int32_t listId, int32_t index) override {
        Note("siblings " + Words({target == this ? 1 : 0, dataId, listId, index}));
    }
    void ChangeMomListSubtree(QmxQuimbel* target, int32_t dataId, int32_t listId, int32_t index) override {
        Note("subtree " + Words({target == this ? 1 : 0, dataId, listId, index}));
    }
    QmxQuimbel* MakeChildren(int32_t id, int32_t multiplier, int32_t immediate, int32_t selector,
                             int32_t index) override {
        if (!s_LogMakes) return LoggingNode::MakeChildren(id, multiplier, immediate, selector, index);
        Note("make " + Words({id, multiplier, immediate, selector, index}));
        return nullptr;
    }

    static inline std::vector<std::string>* s_Calls = nullptr;
    static inline bool s_LogMakes = false;

private:
    static std::string Words(const std::vector<int32_t>& words) {
        std::string text;
        for (int32_t w : words) text += (text.empty() ? "" : " ") + std::to_string(w);
        return text;
    }
    void Note(const std::string& what) {
        if (s_Calls != nullptr) s_Calls->push_back(std::to_string(GetDataId()) + " " + what);
    }
};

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
