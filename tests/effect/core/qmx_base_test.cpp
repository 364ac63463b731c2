#include <gtest/gtest.h>

#include "effect/core/qmx_base.h"
#include "effect/core/qmx_block_heap.h"
#include "support/effect/effect_heap.h"
#include "support/effect/log_capture.h"

using testsupport::EffectHeap;

namespace {

int g_Destroyed = 0;

class Probe : public QmxBase {
public:
    Probe() { SetTag(VoMakeTag("QMPR")); }
    ~Probe() override { g_Destroyed++; }
    int payload[6] = {};
};

TEST(QmxBase, ConstructionSetsTheHeaderAndTheBufferHeap) {
    EffectHeap fixture;
    QmxAllocator::s_bufferHeap = nullptr;
    QmxBase base;
    EXPECT_EQ(base.GetTag(), VoMakeTag("BASE"));
    EXPECT_EQ(base.GetFlags(), 0);
    EXPECT_EQ(base.GetSpare(), 0xFFFF);
    EXPECT_EQ(QmxAllocator::s_bufferHeap, &fixture.Heap());

    Probe a;
    a.SetFlags(QMX_FLAG_READY | QMX_FLAG_ACTIVE);
    Probe b;
    b.SetTag(VoMakeTag("ZZZZ"));
    b = a;
    EXPECT_EQ(b.GetTag(), VoMakeTag("QMPR"));
    EXPECT_EQ(b.GetFlags(), 12);
}

TEST(QmxBase, NewAndDeleteGoThroughTheMainHeap) {
    EffectHeap fixture;
    g_Destroyed = 0;
    Probe* p = new (0u, "probe.cpp", 21) Probe;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(QmxBlockHeapFirstUsed(fixture.Area()), p);
    EXPECT_STREQ(fixture.Heap().GetBlockSource(p, nullptr, 0), "probe.cpp");
    EXPECT_EQ(fixture.Heap().GetBlockLine(p, nullptr, 0), 21);
    EXPECT_EQ(p->DeleteThis(1), p);
    EXPECT_EQ(g_Destroyed, 1);
    EXPECT_EQ(fixture.BytesInUse(), 0);

    Probe* array = new Probe[3];
    ASSERT_NE(array, nullptr);
    EXPECT_GT(fixture.BytesInUse(), 0);
    delete[] array;
    EXPECT_EQ(g_Destroyed, 4);
    EXPECT_EQ(fixture.BytesInUse(), 0);
}

TEST(QmxBase, DeleteThisWithoutBitZeroKeepsTheMemory) {
    EffectHeap fixture;
    g_Destroyed = 0;
    Probe* p = new Probe;
    ASSERT_NE(p, nullptr);
    int32_t inUse = fixture.BytesInUse();
    EXPECT_EQ(p->DeleteThis(0), p);
    EXPECT_EQ(g_Destroyed, 1);
    EXPECT_EQ(fixture.BytesInUse(), inUse);
    QmxAllocator::operator delete(p);
    EXPECT_EQ(fixture.BytesInUse(), 0);
}

TEST(QmxBase, WithoutAMainHeapNewGivesNullAndDeleteDoesNothing) {
    EffectHeap fixture(65536, 32, false);
    QmxHeap* saved = QmxGetMainHeap();
    QmxSetMainHeap(nullptr);
    g_Destroyed = 0;
    EXPECT_EQ(new Probe, nullptr);
    EXPECT_EQ(g_Destroyed, 0);
    void* p = fixture.Heap().Alloc(32);
    QmxAllocator::operator delete(p, nullptr, 0);
    EXPECT_GT(fixture.BytesInUse(), 0);
    QmxSetMainHeap(saved);
}

TEST(QmxBase, AFullMainHeapGivesNullWithTheHeapsMessage) {
    EffectHeap fixture(4096);
    testsupport::LogCapture log;
    EXPECT_EQ(new (0u, "big.cpp", 5) Probe[400], nullptr);
    EXPECT_EQ(log.Text(), "[Qmx]Heap Allocation fail.\nbig.cpp(5):\n");
}

}  // namespace
