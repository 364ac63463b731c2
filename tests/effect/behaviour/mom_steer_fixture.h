// Shared set-up of the tests of the steering, parameter, curve and collision behaviours: the
// input devices (on request), the deferred callback registry, a notice queue that records the
// node commands carried out (each a notice whose id tells it apart), node tiny data, and a fake
// behaviour with four float variants that receives sent parameters.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "effect/behaviour/qmx_collision_system.h"
#include "effect/behaviour/qmx_momentum.h"
#include "effect/core/draw/qmx_std_callback.h"
#include "effect/core/qm_variant.h"
#include "effect/core/qmx_core.h"
#include "effect/core/qmx_kernel.h"
#include "mom_input_fixture.h"

namespace momtest {

inline constexpr uint32_t kReceiverType = 1290;
inline constexpr int32_t kTinySlots = 4;

// Four float variants, all 0; applying it does nothing.
class FakeReceiver : public QmxMomentum {
public:
    FakeReceiver(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t count)
        : QmxMomentum(node, record, essences, count) {
        m_Variants = new QmVariant[4];
        for (int i = 0; i < 4; ++i) m_Variants[i].SetFloat(0.0f);
        m_VariantCount = 4;
    }
    ~FakeReceiver() override { delete[] m_Variants; }
    uint32_t GetType() override { return kReceiverType; }
    float Value(int32_t i) const { return m_Variants[i].GetFloat(); }

    static QmxMomentum* Create(QmxQuimbel* node, const void* record, void* essences, int32_t count) {
        return new FakeReceiver(node, record, static_cast<QmxEssence**>(essences), count);
    }
    static uint32_t TypeId() { return kReceiverType; }
};

// A node command record that posts a notice carrying `id`.
inline testsupport::MomBlock& Notice(testsupport::MomBlock& block, int32_t id) {
    return block.Int(3).Int(0).Int(0).Int(id).Int(0).Int(0).Float(0.0f);
}
inline testsupport::MomBlock Notices(const std::string& label, std::initializer_list<int32_t> ids) {
    testsupport::MomBlock block(label);
    for (int32_t id : ids) Notice(block, id);
    return block;
}

class SteerBehaviourTest : public InputBehaviourTest {
protected:
    void SetUp() override {
        testsupport::LoggingNode::s_TinySlots = kTinySlots;
        InputBehaviourTest::SetUp();
        ASSERT_EQ(QmxRegisterMomentum(&FakeReceiver::Create, &FakeReceiver::TypeId), 1);
        QmxCreateSimpleNotice();
        QmxSetSimpleNoticeHandler0([](int32_t, float, int32_t id, int32_t, int32_t) { s_Sent.push_back(id); });
        s_Sent.clear();
    }
    void TearDown() override {
        top.reset();  // the behaviours leave the worlds and the registry first
        QmxStdCallbackTerm();
        QmxCollisionWorldDestroy(-1);
        QmxDestroySimpleNotice();
        testsupport::LoggingNode::s_TinySlots = 0;
        InputBehaviourTest::TearDown();
    }
    // The ids of the notices posted since the last call, in order.
    static std::vector<int32_t> Sent() {
        QmxFlushSimpleNotices0();
        std::vector<int32_t> sent = s_Sent;
        s_Sent.clear();
        return sent;
    }
    // Runs the deferred callbacks of one list (1 tests, 3 debug drawing).
    static void RunPhase(int32_t list) { QmxRunStdCallbacks(list, nullptr); }
    float Tiny(int32_t slot, testsupport::LoggingNode* node = nullptr) const {
        if (node == nullptr) node = Node();
        return node->GetTinyData()[slot].GetFloat();
    }

    static inline std::vector<int32_t> s_Sent;
};

}  // namespace momtest
